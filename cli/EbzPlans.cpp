/*
 * Checks the patient and plan numbers a sub-command is given, and loads the stored plan under the
 * key that CEplanAntrag::GetPlanKey builds from them.
 */
#include "EbzPlans.h"

#include "host/KtText.h"
#include "host/records/ZPlan.h"
#include "moxfremd/EplanAntrag.h"

namespace cli::ebz {

bool IsDigitsOrBlanks(const std::string& text) {
  // Blanks alone fail through the trimmed emptiness test, so "   " is rejected while " 12" passes.
  return !Trim(text).empty() && text.find_first_not_of("0123456789 ") == std::string::npos;
}

bool FindPlan(const std::string& patNr, const std::string& planNr, CZPlan& plan) {
  const auto [pat, lfd] = CEplanAntrag::GetPlanKey(patNr, planNr);
  // The record is cleared before the key fields are set, so no values from an earlier use of the
  // same CZPlan take part in the exact look-up.
  plan.ClearAll();
  plan.m_PatNr = pat;
  plan.m_LfdPlan = lfd;
  return plan.GetByK1(kKtExact) == kKtOk;
}

}  // namespace cli::ebz
