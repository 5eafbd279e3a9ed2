// The lab invoice as fixed-column plain text.
#include <cstdio>
#include <cstdlib>

#include "host/KtDate.h"
#include "host/KtText.h"
#include "labinvoice/LabRechRechnen.h"
#include "moxfremd/LabRechKZBV.h"

namespace {

// Every line, including header and total lines, ends in CRLF.
constexpr const char* kZeilenende = "\r\n";

// One line of the position table: kind, number, description, unit price,
// quantity, amount, each cut to its column.
std::string Zeile(std::string_view art, std::string_view nr, std::string_view beschreibung,
                  std::string_view ePreis, std::string_view menge, std::string_view gPreis) {
  // The columns are 4, 5, 50, 7, 7 and 8 characters wide, separated by single spaces.
  return LeftFix(art, 4) + " " + LeftFix(nr, 5) + " " + LeftFix(beschreibung, 50) + " " +
         RightFix(ePreis, 7) + " " + RightFix(menge, 7) + " " + RightFix(gPreis, 8) + kZeilenende;
}

std::string Kopfzeile(std::string_view label, std::string_view wert) {
  // The label takes a 26-character column and the value follows as it stands.
  return LeftFix(label, 26) + std::string(wert) + kZeilenende;
}

std::string SummenZeile(std::string_view text, int betrag) {
  // Only the last column carries the amount.
  return Zeile("", "", text, "", "", CLabRechKZBV::FormatBetrag(betrag));
}

// A count as a plain integer; thousandths as units and hundredths ("1,50")
// when the last digit is 0, else units and thousandths ("1,255").
std::string FormatMenge(const CLabRechKZBVPosition& pos, bool bImmer1000) {
  char buffer[32];
  // Same test as labinvoice::MengeIstAnzahl, so the shown quantity agrees with the amount computed
  // from it.
  const bool anzahl =
      pos.m_Art != CLabRechKZBVPosition::ART_EDM && pos.m_Menge < 33 && !bImmer1000;
  if (anzahl) {
    std::snprintf(buffer, sizeof buffer, "%d", pos.m_Menge);
    return buffer;
  }
  // Sign in front, as for amounts; 64 bits because |INT_MIN| does not fit.
  const long long menge = pos.m_Menge < 0 ? -static_cast<long long>(pos.m_Menge) : pos.m_Menge;
  const char* vorzeichen = pos.m_Menge < 0 ? "-" : "";
  // Examples: 2500 gives 2,50, 125 gives 0,125 and -3000 gives -3,00.
  if (menge % 10 == 0) {
    std::snprintf(buffer, sizeof buffer, "%s%lld,%02lld", vorzeichen, menge / 1000,
                  menge % 1000 / 10);
  } else {
    std::snprintf(buffer, sizeof buffer, "%s%lld,%03lld", vorzeichen, menge / 1000, menge % 1000);
  }
  return buffer;
}

std::string FormatSatz(int satz) {
  char buffer[32];
  // The rate is in tenths of a percent and %g drops trailing zeros, so 190 gives 19% and 75 gives
  // 7.5%.
  std::snprintf(buffer, sizeof buffer, "%g%%", satz * 0.1);
  return buffer;
}

}  // namespace

// Cents are shown with a comma: 12345 gives 123,45 and -5 gives -0,05. kUngueltigerBetrag
// (INT_MIN) shows as -21474836,48.
std::string CLabRechKZBV::FormatBetrag(int nCent) {
  // Through 64 bits: |INT_MIN| does not fit into an int.
  const long long betrag = nCent < 0 ? -static_cast<long long>(nCent) : nCent;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%lld,%02lld", nCent < 0 ? "-" : "", betrag / 100,
                betrag % 100);
  return buffer;
}

std::string CLabRechKZBV::KlarText() const {
  std::string text;
  text += Kopfzeile("Laborname:", m_Laborname);
  if (!m_LaborID.empty()) text += Kopfzeile("Labor-ID:", m_LaborID);
  text += Kopfzeile("Herstellungsort:", m_Herstellungsort);
  text += Kopfzeile("Abrechnungsbereich:", AbrechnungsbereichText());
  text += Kopfzeile("Laborlieferdatum:", Db2Date(m_Laborlieferdatum));
  text += Kopfzeile("Laborrechnungsnummer:", m_Laborrechnungsnummer);
  text += Kopfzeile("Auftragsnummer:", m_Auftragsnummer);
  text += std::string("Positionen:") + kZeilenende;
  text += Zeile("Art", "Nr.", "Beschreibung", "E-Preis", "Menge", "G-Preis");

  const bool bImmer1000 = Immer1000();
  for (const CLabRechKZBVMWSTGruppe& gruppe : m_MWSTGruppen) {
    // A group without positions produces no block.
    if (!gruppe.HasPositions()) continue;
    text += kZeilenende;
    for (const CLabRechKZBVPosition& pos : gruppe.m_Positionen) {
      text += Zeile(pos.Art(), pos.m_Nummer, pos.m_Beschreibung, FormatBetrag(pos.m_Einzelpreis),
                    FormatMenge(pos, bImmer1000), FormatBetrag(pos.CalcBetrag(bImmer1000)));
    }
    text += SummenZeile("Zwischensumme netto", gruppe.m_Zwischensumme_netto);
    text += Zeile("MwSt", FormatSatz(gruppe.m_Mehrwertsteuersatz), "Mehrwertsteuer", "", "",
                  FormatBetrag(gruppe.m_Mehrwertsteuerbetrag));
    // The group's gross is not stored, so it is summed here and shown as invalid on overflow.
    int brutto = labinvoice::kUngueltigerBetrag;
    if (!labinvoice::AddBetrag(gruppe.m_Zwischensumme_netto, gruppe.m_Mehrwertsteuerbetrag,
                               brutto)) {
      brutto = labinvoice::kUngueltigerBetrag;
    }
    text += SummenZeile("Zwischensumme brutto", brutto);
  }
  // The totals come from the stored fields. They show what the file held or what the last
  // CalcBetraege or SetMwSt left, not a fresh sum.
  text += SummenZeile("Gesamtbetrag netto", m_Gesamtbetrag_netto);
  text += SummenZeile("Mehrwertsteuer gesamt", m_Mehrwertsteuer_gesamt);
  text += SummenZeile("Gesamtbetrag brutto", m_Gesamtbetrag_brutto);
  return text;
}
