// The lab invoice model: positions, groups, totals and their checks.
#include "moxfremd/LabRechKZBV.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "host/KtText.h"
#include "labinvoice/LabRechRechnen.h"
#include "support/Atoi.h"

using labinvoice::kUngueltigerBetrag;

namespace {

// Art and SetArt use the index into this table as the kind, so the order here must follow
// ART_BEL..ART_RBT.
constexpr const char* kArtCodes[] = {"BEL", "NBL", "EDM", "MAT", "RBT"};

bool IsBlankText(const std::string& text) { return Trim(text).empty(); }

}  // namespace

// ---- CLabRechKZBVPosition -------------------------------------------------

std::string CLabRechKZBVPosition::Art() const {
  // A value outside ART_BEL..ART_RBT reads as empty text instead of indexing outside the table.
  if (m_Art < ART_BEL || m_Art > ART_RBT) return {};
  return kArtCodes[m_Art];
}

// The match is exact and case-sensitive. On an unknown code m_Art keeps its value, and
// StartPosition reports the field 'Art' as malformed.
bool CLabRechKZBVPosition::SetArt(std::string_view code) {
  for (int art = ART_BEL; art <= ART_RBT; ++art) {
    if (code == kArtCodes[art]) {
      m_Art = art;
      return true;
    }
  }
  return false;
}

// A position is blank when a BEL lacks its number, when the description is empty or only
// whitespace, or when the quantity is 0. TestMussFelder and RemoveBlankPositions both use this one
// rule.
bool CLabRechKZBVPosition::IsBlank() const {
  return (m_Art == ART_BEL && IsBlankText(m_Nummer)) || IsBlankText(m_Beschreibung) ||
         m_Menge == 0;
}

// -1 marks an amount that does not fit into an int, and FormatBetrag then shows it as -0,01.
int CLabRechKZBVPosition::CalcBetrag(bool bImmer1000) const {
  int betrag = 0;
  return labinvoice::PositionBetrag(*this, bImmer1000, betrag) ? betrag : -1;
}

// ---- CLabRechKZBV ---------------------------------------------------------

const CLabRechKZBV::STATES CLabRechKZBV::s_States[] = {
    {"Laborabrechnung", STATE_LABORABRECHNUNG},
    {"Rechnung", STATE_RECHNUNG},
    {"MWST-Gruppe", STATE_MWSTGRUPPE},
    {"Position", STATE_POSITION},
    {nullptr, STATE_UNBEKANNT},
};

CLabRechKZBV::CLabRechKZBV() { Clear(); }

// Resets the header, the totals and each group's rate, amounts and positions. FromXMLFile resets
// the error text, the group index and the state stack itself.
void CLabRechKZBV::Clear() {
  m_FileName.clear();
  m_Version.clear();
  m_Laborname.clear();
  m_LaborID.clear();
  m_Herstellungsort.clear();
  m_Abrechnungsbereich = ABRECHNUNGSBEREICH_KEINER;
  m_Laborlieferdatum.clear();
  m_Laborrechnungsnummer.clear();
  m_Auftragsnummer.clear();
  m_Gesamtbetrag_netto = 0;
  m_Mehrwertsteuer_gesamt = 0;
  m_Gesamtbetrag_brutto = 0;
  for (CLabRechKZBVMWSTGruppe& gruppe : m_MWSTGruppen) {
    gruppe.m_Zwischensumme_netto = 0;
    gruppe.m_Mehrwertsteuersatz = 0;
    gruppe.m_Mehrwertsteuerbetrag = 0;
    gruppe.m_Positionen.clear();
  }
  // Only StartRechnung sets this again, so a cleared object counts as having no Rechnung.
  m_RechnungGesehen = false;
}

// Quantities are in thousandths when Version reads as 4 or more. Any other nonempty version keeps
// counts below 33 as counts. Without a version the positions decide: one BEL or NBL quantity of
// 1000 or more, e.g. 1500, switches the whole invoice to thousandths.
bool CLabRechKZBV::Immer1000() const {
  if (support::Atoi(m_Version) >= 4) return true;
  if (!m_Version.empty()) return false;
  for (const CLabRechKZBVMWSTGruppe& gruppe : m_MWSTGruppen) {
    for (const CLabRechKZBVPosition& pos : gruppe.m_Positionen) {
      if ((pos.m_Art == CLabRechKZBVPosition::ART_BEL ||
           pos.m_Art == CLabRechKZBVPosition::ART_NBL) &&
          pos.m_Menge >= 1000) {
        return true;
      }
    }
  }
  return false;
}

// Recomputes each group's net and VAT and the three totals from the positions. A sum that
// overflows is stored as kUngueltigerBetrag, and a broken group also invalidates every total it
// feeds.
void CLabRechKZBV::CalcBetraege() {
  const bool bImmer1000 = Immer1000();
  bool nettoOk = true;
  bool mwstOk = true;
  int netto = 0;
  int mwst = 0;
  for (CLabRechKZBVMWSTGruppe& gruppe : m_MWSTGruppen) {
    int gNetto = kUngueltigerBetrag;
    int gMwst = kUngueltigerBetrag;
    if (labinvoice::GruppenNetto(gruppe, bImmer1000, gNetto)) {
      // AddBetrag still runs after an earlier failure, but nettoOk stays false once it is false.
      nettoOk = labinvoice::AddBetrag(netto, gNetto, netto) && nettoOk;
      if (!labinvoice::Mehrwertsteuer(gNetto, gruppe.m_Mehrwertsteuersatz, gMwst)) {
        gMwst = kUngueltigerBetrag;
        mwstOk = false;
      }
    } else {
      gNetto = kUngueltigerBetrag;
      nettoOk = mwstOk = false;
    }
    // Once one group's VAT fails, no further groups are added and the VAT total stays invalid.
    if (mwstOk) mwstOk = labinvoice::AddBetrag(mwst, gMwst, mwst);
    gruppe.m_Zwischensumme_netto = gNetto;
    gruppe.m_Mehrwertsteuerbetrag = gMwst;
  }
  int brutto = 0;
  const bool bruttoOk = nettoOk && mwstOk && labinvoice::AddBetrag(netto, mwst, brutto);
  m_Gesamtbetrag_netto = nettoOk ? netto : kUngueltigerBetrag;
  m_Mehrwertsteuer_gesamt = mwstOk ? mwst : kUngueltigerBetrag;
  m_Gesamtbetrag_brutto = bruttoOk ? brutto : kUngueltigerBetrag;
}

// Applies one rate, in tenths of a percent (190 is 19%), to every group and recomputes VAT and
// gross from the stored group nets. The net total is left as it is.
void CLabRechKZBV::SetMwSt(int nSatz) {
  bool mwstOk = true;
  int mwst = 0;
  for (CLabRechKZBVMWSTGruppe& gruppe : m_MWSTGruppen) {
    gruppe.m_Mehrwertsteuersatz = nSatz;
    int gMwst = kUngueltigerBetrag;
    if (!labinvoice::Mehrwertsteuer(gruppe.m_Zwischensumme_netto, nSatz, gMwst)) {
      gMwst = kUngueltigerBetrag;
      mwstOk = false;
    }
    gruppe.m_Mehrwertsteuerbetrag = gMwst;
    if (mwstOk) mwstOk = labinvoice::AddBetrag(mwst, gMwst, mwst);
  }
  int brutto = 0;
  const bool bruttoOk = mwstOk && labinvoice::AddBetrag(m_Gesamtbetrag_netto, mwst, brutto);
  m_Mehrwertsteuer_gesamt = mwstOk ? mwst : kUngueltigerBetrag;
  m_Gesamtbetrag_brutto = bruttoOk ? brutto : kUngueltigerBetrag;
}

// True only when the stored group nets, group VAT amounts and all three totals equal a fresh
// computation. The first mismatch or overflow returns false.
bool CLabRechKZBV::TestBetraege() const {
  const bool bImmer1000 = Immer1000();
  int netto = 0;
  int mwst = 0;
  for (const CLabRechKZBVMWSTGruppe& gruppe : m_MWSTGruppen) {
    int gNetto = 0;
    int gMwst = 0;
    if (!labinvoice::GruppenNetto(gruppe, bImmer1000, gNetto) ||
        !labinvoice::Mehrwertsteuer(gNetto, gruppe.m_Mehrwertsteuersatz, gMwst)) {
      return false;
    }
    if (gNetto != gruppe.m_Zwischensumme_netto || gMwst != gruppe.m_Mehrwertsteuerbetrag) {
      return false;
    }
    if (!labinvoice::AddBetrag(netto, gNetto, netto) || !labinvoice::AddBetrag(mwst, gMwst, mwst)) {
      return false;
    }
  }
  int brutto = 0;
  return labinvoice::AddBetrag(netto, mwst, brutto) && netto == m_Gesamtbetrag_netto &&
         mwst == m_Mehrwertsteuer_gesamt && brutto == m_Gesamtbetrag_brutto;
}

bool CLabRechKZBV::TestMussFelder() const {
  for (const CLabRechKZBVMWSTGruppe& gruppe : m_MWSTGruppen) {
    for (const CLabRechKZBVPosition& pos : gruppe.m_Positionen) {
      if (pos.IsBlank()) return false;
    }
  }
  return true;
}

// Groups can be left without positions, and KlarText then skips them.
void CLabRechKZBV::RemoveBlankPositions() {
  for (CLabRechKZBVMWSTGruppe& gruppe : m_MWSTGruppen) {
    std::erase_if(gruppe.m_Positionen,
                  [](const CLabRechKZBVPosition& pos) { return pos.IsBlank(); });
  }
}

// Sums the EDM amounts over all groups, adding VAT where both the sum and the rate are positive.
// Example: an EDM net of 10000 at rate 70 gives 700 VAT, so 10700. Any overflow returns
// kUngueltigerBetrag.
int CLabRechKZBV::CalcEDM() const {
  int summe = 0;
  for (const CLabRechKZBVMWSTGruppe& gruppe : m_MWSTGruppen) {
    int s = 0;
    if (!labinvoice::EdmNetto(gruppe, s)) return kUngueltigerBetrag;
    if (s >= 1 && gruppe.m_Mehrwertsteuersatz >= 1) {
      int mwst = 0;
      if (!labinvoice::Mehrwertsteuer(s, gruppe.m_Mehrwertsteuersatz, mwst) ||
          !labinvoice::AddBetrag(s, mwst, s)) {
        return kUngueltigerBetrag;
      }
    }
    if (!labinvoice::AddBetrag(summe, s, summe)) return kUngueltigerBetrag;
  }
  return summe;
}

// Counts the units of BEL positions whose number begins with 97. A quantity in thousandths adds
// whole units only, so 2500 adds 2. The 64-bit sum is clamped into int range.
int CLabRechKZBV::CountBEL9700() const {
  const bool bImmer1000 = Immer1000();
  std::int64_t anzahl = 0;
  for (const CLabRechKZBVMWSTGruppe& gruppe : m_MWSTGruppen) {
    for (const CLabRechKZBVPosition& pos : gruppe.m_Positionen) {
      if (pos.m_Art != CLabRechKZBVPosition::ART_BEL || pos.m_Nummer.rfind("97", 0) != 0) {
        continue;
      }
      anzahl += (pos.m_Menge > 32 || bImmer1000) ? pos.m_Menge / 1000 : pos.m_Menge;
    }
  }
  return static_cast<int>(std::clamp<std::int64_t>(anzahl, INT_MIN, INT_MAX));
}

// True when the place of manufacture does not start with D- and no group that has positions
// carries a rate of 1 or more. A rate in an empty group does not count.
bool CLabRechKZBV::IsAuslandOhneMwSt() const {
  if (m_Herstellungsort.rfind("D-", 0) == 0) return false;
  return std::none_of(m_MWSTGruppen.begin(), m_MWSTGruppen.end(),
                      [](const CLabRechKZBVMWSTGruppe& gruppe) {
                        return gruppe.HasPositions() && gruppe.m_Mehrwertsteuersatz >= 1;
                      });
}

// Searches linearly up to the null sentinel; any other element name maps to STATE_UNBEKANNT.
CLabRechKZBV::STATE CLabRechKZBV::Str2State(std::string_view name) {
  for (const STATES* row = s_States; row->name != nullptr; ++row) {
    if (name == row->name) return row->state;
  }
  return STATE_UNBEKANNT;
}
