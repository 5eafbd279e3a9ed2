// Whether a plan goes out with a change indicator, and the look-ups around
// a change of insurer or dentist.
#include <algorithm>

#include "ebz/EbzKasse.h"
#include "host/KtText.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZVDesc.h"
#include "moxfremd/DiaEBZ.h"
#include "support/CodePage.h"

namespace {

// Only used to decide whether option 3 gets the takeover wording.
bool IsPeriodontal(EnEBZPlanTypWechsel type) {
  return type == EBZ_PLANTYP_PAR || type == EBZ_PLANTYP_PMB || type == EBZ_PLANTYP_UPT;
}

}  // namespace

CDiaWechselOption::CDiaWechselOption(EnEBZPlanTypWechsel planType, bool nachZAWechsel, compat::HWND parent)
    : CWPFMoxDialog("moxfremd/DiaWechselOption", parent), m_planType(planType), m_nachZAWechsel(nachZAWechsel) {}

// Tips are indexed like the options 0 to 6; any other index yields empty text.
const char* CDiaWechselOption::OptionTip(int n) {
  static const char* const kTips[] = {
      "Wenn Sie eine neue Planung bei der Krankenkasse beantragen möchten, bitte den Haken an der Stelle belassen.",
      "Kennzeichen 1 = Behandler (ZA) Wechsel mit Planübernahme",
      "Behandler (ZA) Wechsel und Neuplanung",
      "Krankenkassenwechsel",
      "Kennzeichen 4 = Gleichzeitiger Krankenkassen- und Behandler (ZA) Wechsel mit Planübernahme",
      "Gleichzeitiger Krankenkassen- und Behandler (ZA) Wechsel mit Neuplanung",
      "Krankenkassenwechsel nach erfolgtem Behandlerwechsel mit Planübernahme"};
  return n >= 0 && n <= 6 ? kTips[n] : "";
}

std::string CDiaWechselOption::HelpName() const {
  // Every type other than KFO and ZE, periodontal ones included, uses the PAR help page; ZE gives
  // "diawechseloptionZE.".
  const char* type = m_planType == EBZ_PLANTYP_KFO ? "KFO" : m_planType == EBZ_PLANTYP_ZE ? "ZE" : "PAR";
  return std::string("diawechseloption") + type + ".";
}

// Only stored here; OnInitDialog applies it if that option ends up enabled and visible.
void CDiaWechselOption::PreSelect(EnEBZWechsel option) { m_preselect = static_cast<int>(option); }

// Replaces any earlier list and takes effect only when set before OnInitDialog runs.
void CDiaWechselOption::SetWechselOptionenNichtVerfuegbar(const std::vector<EnEBZWechsel>& options) {
  m_unavailable = options;
}

bool CDiaWechselOption::OnInitDialog() {
  for (int n = 0; n <= 6; ++n) {
    // All seven options share the group "WK", so selecting one clears the others.
    Option(n).SetGroup("WK");
    Attach(Option(n), "Option_" + std::to_string(n));
    const bool listed = std::find(m_unavailable.begin(), m_unavailable.end(), static_cast<EnEBZWechsel>(n)) !=
                        m_unavailable.end();
    // "No change" always stays: the dialog can always answer.
    Option(n).EnableWindow(n == 0 || !listed);
  }
  // The new planning at a simultaneous change is an orthodontic case only.
  Option(5).ShowWindow(m_planType == EBZ_PLANTYP_KFO);
  // A periodontal plan after a change of dentist with takeover changes its
  // insurer as option 3 says it.
  m_label3 = IsPeriodontal(m_planType) && m_nachZAWechsel
                 ? support::Ansi("Krankenkassenwechsel nach erfolgtem Behandlerwechsel mit Planübernahme")
                 : std::string();
  // Falls back to option 0 when the preselection is out of range, disabled or hidden; preselecting
  // 5 on a ZE plan gives 0, since option 5 shows only for KFO.
  const int start = m_preselect >= 0 && m_preselect <= 6 && Option(m_preselect).IsWindowEnabled() &&
                            Option(m_preselect).IsWindowVisible()
                        ? m_preselect
                        : 0;
  Option(start).Select();
  return true;
}

bool CDiaWechselOption::OnSave() {
  // The highest-numbered option that is checked, enabled and visible wins; if none qualifies, the
  // result stays "no change".
  m_result = EBZ_WECHSEL_KEIN;
  for (int n = 0; n <= 6; ++n)
    if (Option(n).GetCheck() && Option(n).IsWindowEnabled() && Option(n).IsWindowVisible())
      m_result = static_cast<EnEBZWechsel>(n);
  return true;
}

bool CDiaWechselOption::GetActVStatus(const std::string& patNr, const std::string& date, CZVDesc& vdesc) {
  return CEplanAntrag::GetActVStatus(patNr, date, vdesc);
}

// The insurer code valid at date2 is returned in ik whenever both look-ups succeed, even with no
// change; if a look-up fails, ik stays empty and the result is false.
bool CDiaWechselOption::HatKassenWechsel(const std::string& patNr, const std::string& date1,
                                         const std::string& date2, std::string& ik) {
  ik.clear();
  CZVDesc first(dbDatabaseRO), second(dbDatabaseRO);
  if (!GetActVStatus(patNr, date1, first) || !GetActVStatus(patNr, date2, second)) return false;
  ik = ebz::InstitutionCode(second);
  // A change means the insurer codes at the two dates differ.
  return ebz::InstitutionCode(first) != ik;
}

EnEBZWechsel CDiaWechselOption::GetLastKW(const std::string& patNr, const std::string& planNr) {
  const auto [pat, plan] = CEplanAntrag::GetPlanKey(patNr, planNr);
  std::string ik;
  // Without a sent application of kind "12" there is no change to report.
  const std::string antrag = CEplanAntrag::GetLastSendAntrag(pat, plan, ik, "12");
  if (antrag.empty()) return EBZ_WECHSEL_KEIN;
  std::vector<CEBZStatusline> lines;
  CEplanAntrag::DoReadEBZ(pat, plan, lines);
  const std::string kw = Trim(lines[CEplanAntrag::FindStatusLine(antrag, lines, "12")].m_sKasBehWechsel);
  // Only a single digit from 0 to 6 maps onto an option: "4" gives option 4, while "7", "12" or an
  // empty value gives no change.
  if (kw.size() != 1 || kw[0] < '0' || kw[0] > '6') return EBZ_WECHSEL_KEIN;
  return static_cast<EnEBZWechsel>(kw[0] - '0');
}
