// moxfremd ebz comments PATNR
//   the patient's comment lines in the treatment record (what Kommentieren
//   wrote there): date, plan, dentist, user, text (tabs), oldest first.
#include <iostream>

#include "EbzCommand.h"
#include "host/KtText.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZBehandlung.h"
#include "moxfremd/EplanAntrag.h"
#include "support/CodePage.h"

namespace cli::ebz {
namespace {

int RunComments(const std::vector<std::string>& args) {
  if (args.size() != 1) return UsageError("ebz comments: usage: moxfremd ebz comments PATNR");
  if (!OpenPracticeDatabase("ebz comments")) return kExitFailed;
  // The patient number as the plans store it, so "1001" finds "      1001" too.
  const std::string patNr = CEplanAntrag::GetPlanKey(support::Utf8ToAnsi(args[0]), "1").first;
  for (const std::string& pat : {patNr, Trim(patNr)}) {
    CZBeh beh(dbDatabaseRO);
    beh.ClearAll();
    beh.m_PatNr = pat;
    for (int st = beh.GetByK1(kKtLeading); st == kKtOk; st = beh.Next())
      if (beh.m_PatNr == pat && beh.m_Art == "k")
        std::cout << LineField(beh.m_Datum) << '\t' << LineField(beh.m_PlanNr) << '\t' << LineField(beh.m_LebId)
                  << '\t' << LineField(beh.m_Benutzer) << '\t' << LineField(beh.m_Text) << '\n';
    if (pat == Trim(pat)) break;
  }
  host::ClosePracticeDatabase();
  return kExitOk;
}

}  // namespace
}  // namespace cli::ebz

MOX_EBZ_SUBCOMMAND("comments", "comments PATNR              the patient's comment lines in the treatment record",
                   cli::ebz::RunComments);
