/*
 * Position amounts, group sums and VAT of the lab invoice, computed in checked int arithmetic.
 * PositionBetrag turns price times quantity into cents, Summe adds a group's positions (all of
 * them or only EDM), and Mehrwertsteuer applies a rate in tenths of a percent. Each step returns
 * false instead of a wrapped value, so callers can chain them.
 */
#include "labinvoice/LabRechRechnen.h"

#include "compat/MulDiv.h"

namespace labinvoice {

bool MengeIstAnzahl(const CLabRechKZBVPosition& pos, bool bImmer1000) {
  return pos.m_Art != CLabRechKZBVPosition::ART_EDM && pos.m_Menge < 33 && !bImmer1000;
}

bool PositionBetrag(const CLabRechKZBVPosition& pos, bool bImmer1000, int& betrag) {
  const bool anzahl = MengeIstAnzahl(pos, bImmer1000);
  int result = 0;
  // Example: price 1200 and quantity 2500 in thousandths give 1200*2500/1000 = 3000. Quantity 3 as
  // a count gives 3600.
  if (!compat::MulDivChecked(pos.m_Einzelpreis, pos.m_Menge, anzahl ? 1 : 1000, result)) {
    return false;
  }
  if (pos.m_Art == CLabRechKZBVPosition::ART_RBT) {
    // RBT amounts turn negative, and INT_MIN is refused because its negation overflows.
    if (result == INT_MIN) return false;
    result = -result;
  }
  betrag = result;
  return true;
}

bool AddBetrag(int a, int b, int& summe) { return !__builtin_add_overflow(a, b, &summe); }

namespace {

bool Summe(const CLabRechKZBVMWSTGruppe& gruppe, bool bImmer1000, bool nurEdm, int& netto) {
  int summe = 0;
  for (const CLabRechKZBVPosition& pos : gruppe.m_Positionen) {
    if (nurEdm && pos.m_Art != CLabRechKZBVPosition::ART_EDM) continue;
    int betrag = 0;
    if (!PositionBetrag(pos, bImmer1000, betrag) || !AddBetrag(summe, betrag, summe)) {
      return false;
    }
  }
  netto = summe;
  return true;
}

}  // namespace

bool GruppenNetto(const CLabRechKZBVMWSTGruppe& gruppe, bool bImmer1000, int& netto) {
  return Summe(gruppe, bImmer1000, false, netto);
}

bool EdmNetto(const CLabRechKZBVMWSTGruppe& gruppe, int& netto) {
  return Summe(gruppe, true, true, netto);
}

bool Mehrwertsteuer(int netto, int satz, int& mwst) {
  return compat::MulDivChecked(netto, satz, 1000, mwst);
}

}  // namespace labinvoice
