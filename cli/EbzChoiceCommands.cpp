// moxfremd ebz choose PATNR PLANNR [--kind ZER|KFO|KBR|KGL|PAR|PMB|UPT] [--change]
//   the choice dialog of a plan; prints "option=", "signer-type=",
//   "signer-id=" and the dialog's "result=". Options 1 to 8 leave the plan
//   locked for the EBZ action that follows (send-dialog releases it).
// moxfremd ebz send-dialog PATNR PLANNR FILE
//   the send dialog of a stored application; prints "result=" (1 sent or
//   confirmed, 2 signed only, later or cancelled). The plan is unlocked after.
// Both are worked by --dialog SCRIPT and --answers; without a script the
// dialog is confirmed as it opens.
#include <iostream>

#include "EbzCommand.h"
#include "EbzPlans.h"
#include "ebz/EbzDocumentAttribute.h"
#include "host/KtText.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPlan.h"
#include "moxfremd/DiaEBZ.h"
#include "support/CodePage.h"

namespace cli::ebz {
namespace {

struct Closer {
  ~Closer() { host::ClosePracticeDatabase(); }
};

// The EBZ kind a plan is applied for by its type: "4" periodontal, "n"
// orthodontic, anything else dentures.
std::string KindOfPlan(const CZPlan& plan) {
  if (plan.m_PlanArt == "4") return "PAR";
  if (plan.m_PlanArt == "n") return "KFO";
  return "ZER";
}

int RunChoose(const std::vector<std::string>& args) {
  const char* usage = "ebz choose: usage: moxfremd ebz choose PATNR PLANNR [--kind ZER|KFO|KBR|KGL|PAR|PMB|UPT] [--change]";
  std::vector<std::string> positional;
  std::string kind;
  bool change = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--kind" && i + 1 < args.size()) kind = args[++i];
    else if (args[i] == "--change") change = true;
    else if (args[i].rfind("--", 0) == 0) return UsageError(usage);
    else positional.push_back(support::Utf8ToAnsi(args[i]));
  }
  if (positional.size() != 2) return UsageError(usage);
  if (!kind.empty() && !CDiaEBZChoice::IsKnownPlanArt(kind))
    return Failure("ebz choose: unknown kind \"" + kind + "\" (ZER, KFO, KBR, KGL, PAR, PMB or UPT)");
  if (!IsDigitsOrBlanks(positional[0]) || !IsDigitsOrBlanks(positional[1])) return Failure("ebz choose: PATNR and PLANNR are numbers");
  if (!OpenPracticeDatabase("ebz choose")) return kExitFailed;
  Closer closer;
  CZPlan plan(dbDatabaseRO);
  if (!FindPlan(positional[0], positional[1], plan))
    return Failure("ebz choose: no plan " + support::AnsiToUtf8(positional[0]) + " " + support::AnsiToUtf8(positional[1]));
  CDiaEBZChoice dialog;
  dialog.m_sPatNr = plan.m_PatNr;
  dialog.m_sPlanNr = plan.m_LfdPlan;
  dialog.m_sPlanArt = kind.empty() ? KindOfPlan(plan) : kind;
  dialog.m_sLebId = plan.m_LebId;
  dialog.m_bWechsel = change;
  const auto result = dialog.DoModal();
  const bool confirmed = result == compat::IDOK;
  std::cout << "option=" << (confirmed ? dialog.m_nOption : 0) << '\n';
  std::cout << "signer-type=" << dialog.m_nSignerType << '\n';
  std::cout << "signer-id=" << LineField(dialog.m_sSignerId) << '\n';
  std::cout << "result=" << result << '\n';
  return kExitOk;
}

int RunSendDialog(const std::vector<std::string>& args) {
  if (args.size() != 3) return UsageError("ebz send-dialog: usage: moxfremd ebz send-dialog PATNR PLANNR FILE");
  const std::string patNr = support::Utf8ToAnsi(args[0]), planNr = support::Utf8ToAnsi(args[1]);
  const std::string file = support::Utf8ToAnsi(args[2]);
  if (!IsDigitsOrBlanks(patNr) || !IsDigitsOrBlanks(planNr)) return Failure("ebz send-dialog: PATNR and PLANNR are numbers");
  std::string name = CEplanAntrag::GetFileName(file);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0) name.resize(name.size() - 4);
  const std::string antrag = name.rfind("EEBZ0_", 0) == 0 ? name.substr(6) : std::string();
  if (antrag.empty()) return Failure("ebz send-dialog: FILE is a stored application (EEBZ0_<number>.xml)");
  if (!OpenPracticeDatabase("ebz send-dialog")) return kExitFailed;
  Closer closer;
  CZPlan plan(dbDatabaseRO);
  if (!FindPlan(patNr, planNr, plan)) return Failure("ebz send-dialog: no plan " + args[0] + " " + args[1]);
  std::vector<CEBZStatusline> lines;
  CEplanAntrag::DoReadEBZ(plan.m_PatNr, plan.m_LfdPlan, lines);
  if (!CEplanAntrag::IstAntrag(antrag, lines))
    return Failure("ebz send-dialog: no application " + support::AnsiToUtf8(antrag) + " in the plan's history");
  CDiaEBZSend dialog;
  dialog.m_sFile = file;
  dialog.m_sPatNr = plan.m_PatNr;
  dialog.m_sPlanNr = plan.m_LfdPlan;
  dialog.m_sArt = ::ebz::StoredDocumentAttribute(CEplanAntrag::GetAntragsfile(antrag), "nachrichtentyp", 3);
  std::cout << "result=" << dialog.DoModal() << '\n';
  return kExitOk;
}

}  // namespace
}  // namespace cli::ebz

MOX_EBZ_SUBCOMMAND("choose",
                   "choose PATNR PLANNR [--kind K] [--change]  the choice dialog: option=, signer-type=, signer-id=",
                   cli::ebz::RunChoose);
MOX_EBZ_SUBCOMMAND("send-dialog", "send-dialog PATNR PLANNR FILE  the send dialog of a stored application: result=",
                   cli::ebz::RunSendDialog);
