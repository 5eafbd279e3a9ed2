// moxfremd plans [PATNR]: the treatment plans, one a line: patient number,
// plan number, plan kind code (tab-separated, numbers without blanks).
#include <iostream>

#include "Command.h"
#include "EbzCommand.h"
#include "host/KtText.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPlan.h"
#include "support/CodePage.h"

namespace cli {
namespace {

int RunPlans(const std::vector<std::string>& args) {
  if (args.size() > 1) return UsageError("plans: usage: moxfremd plans [PATNR]");
  // The argument is trimmed after conversion to ANSI, so " 12 " becomes "12". An argument of
  // blanks trims to empty and is rejected below.
  const std::string patNr = args.empty() ? std::string() : Trim(support::Utf8ToAnsi(args[0]));
  if (patNr.find_first_not_of("0123456789") != std::string::npos || (!args.empty() && patNr.empty()))
    return UsageError("plans: PATNR is a patient number (digits), got '" + args[0] + "'");
  if (!OpenPracticeDatabase("plans")) return kExitFailed;
  // Walks every plan read-only from key 1 until Next stops returning OK; the PATNR filter is
  // applied here, not in the query.
  CZPlan plan(dbDatabaseRO);
  plan.SetKey(1);
  int st = plan.GetAll();
  for (; st == kKtOk; st = plan.Next()) {
    if (!patNr.empty() && Trim(plan.m_PatNr) != patNr) continue;
    std::cout << LineField(Trim(plan.m_PatNr)) << '\t' << LineField(Trim(plan.m_LfdPlan)) << '\t' << LineField(plan.m_PlanArt) << '\n';
  }
  // The error text is taken before the database closes.
  const std::string error = plan.LastError();
  host::ClosePracticeDatabase();
  // End of file, or not found when there are no plans, ends the walk normally. Any other status
  // fails, even after lines were printed.
  if (st != kKtEndOfFile && st != kKtNotFound) return Failure("plans: " + error);
  return kExitOk;
}

}  // namespace
}  // namespace cli

MOX_CLI_COMMAND("plans", "plans [PATNR]                      list plans: patient TAB plan TAB kind code", cli::RunPlans);
