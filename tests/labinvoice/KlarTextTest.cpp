/*
 * Checks KlarText, the plain-text rendering of a lab invoice, by comparing a fixed invoice with a
 * whole expected text, CRLF line ends and fixed columns included. Text goes through support::Ansi
 * both in the builders and in the expectations, so umlauts compare in the same code page.
 * Invoice() runs CalcBetraege before returning, which fills the group sums and totals the expected
 * text prints. The other tests change single fields and read back one line or column.
 */
#include <gtest/gtest.h>

#include <string>

#include "moxfremd/LabRechKZBV.h"
#include "support/CodePage.h"

namespace {

using Pos = CLabRechKZBVPosition;

// Prices are in cents and, under version 4.5, quantities are in thousandths: price 806 with
// quantity 2000 prints as 8,06 and 2,00 and gives 16,12.
Pos MakePos(int art, std::string nummer, std::string beschreibung, int preis, int menge) {
  Pos p;
  p.m_Art = art;
  p.m_Nummer = std::move(nummer);
  p.m_Beschreibung = support::Ansi(beschreibung);
  p.m_Einzelpreis = preis;
  p.m_Menge = menge;
  return p;
}

CLabRechKZBV Invoice() {
  CLabRechKZBV r;
  r.m_Version = "4.5";
  r.m_Laborname = support::Ansi("Dentallabor Müller");
  r.m_Herstellungsort = "D-Berlin";
  // Index 15 prints as "TH - Thüringen".
  r.m_Abrechnungsbereich = 15;
  // Stored as YYYYMMDD and printed as 09.05.2025.
  r.m_Laborlieferdatum = "20250509";
  r.m_Laborrechnungsnummer = "20251234";
  r.m_Auftragsnummer = "289202-600-ZE-8040-30-3";
  // Rates are tenths of a percent: 70 prints as 7%, and 84,99 net gives 5,9493, rounded to 5,95
  // VAT.
  r.m_MWSTGruppen[0].m_Mehrwertsteuersatz = 70;
  r.m_MWSTGruppen[0].m_Positionen = {
      MakePos(Pos::ART_BEL, "0010", "Modell", 806, 2000),
      MakePos(Pos::ART_BEL, "801234", "Vollständige Unterfütterung", 6887, 1000)};
  r.m_MWSTGruppen[1].m_Mehrwertsteuersatz = 190;  // no positions: left out
  // 55 is 5.5%. EDM 50,00 at 1,255 gives 62,75 and the discount takes 15,00 off, so the group has
  // 47,75 net and 2,63 VAT (2,626 rounded).
  r.m_MWSTGruppen[2].m_Mehrwertsteuersatz = 55;
  r.m_MWSTGruppen[2].m_Positionen = {
      MakePos(Pos::ART_EDM, "", "Goldlegierung", 5000, 1255),
      MakePos(Pos::ART_RBT, "", "Rabatt auf eine sehr lange Beschreibung, die über fünfzig Zeichen hinausgeht", 1000, 1500)};
  // Fills the group subtotals, VAT amounts and totals that the expected text shows.
  r.CalcBetraege();
  return r;
}

TEST(KlarText, RendersHeaderGroupsAndTotalsInFixedColumns) {
  // Columns: kind 4, number 5, description 50 (cut), unit price 7, quantity 7,
  // amount 8; the empty group 1 is left out; no "Labor-ID:" line without an id.
  const std::string expected = support::Ansi(
      "Laborname:                Dentallabor Müller\r\n"
      "Herstellungsort:          D-Berlin\r\n"
      "Abrechnungsbereich:       TH - Thüringen\r\n"
      "Laborlieferdatum:         09.05.2025\r\n"
      "Laborrechnungsnummer:     20251234\r\n"
      "Auftragsnummer:           289202-600-ZE-8040-30-3\r\n"
      "Positionen:\r\n"
      "Art  Nr.   Beschreibung                                       E-Preis   Menge  G-Preis\r\n"
      "\r\n"
      "BEL  0010  Modell                                                8,06    2,00    16,12\r\n"
      "BEL  80123 Vollständige Unterfütterung                          68,87    1,00    68,87\r\n"
      "           Zwischensumme netto                                                   84,99\r\n"
      "MwSt 7%    Mehrwertsteuer                                                         5,95\r\n"
      "           Zwischensumme brutto                                                  90,94\r\n"
      "\r\n"
      "EDM        Goldlegierung                                        50,00   1,255    62,75\r\n"
      "RBT        Rabatt auf eine sehr lange Beschreibung, die über    10,00    1,50   -15,00\r\n"
      "           Zwischensumme netto                                                   47,75\r\n"
      "MwSt 5.5%  Mehrwertsteuer                                                         2,63\r\n"
      "           Zwischensumme brutto                                                  50,38\r\n"
      "           Gesamtbetrag netto                                                   132,74\r\n"
      "           Mehrwertsteuer gesamt                                                  8,58\r\n"
      "           Gesamtbetrag brutto                                                  141,32\r\n");
  EXPECT_EQ(Invoice().KlarText(), expected);
}

TEST(KlarText, LaborIdLineOnlyWhenSet) {
  CLabRechKZBV r = Invoice();
  r.m_LaborID = "LAB-7";
  // The Labor-ID line must come directly after the lab name and before the place of manufacture.
  const std::string text = r.KlarText();
  EXPECT_NE(text.find(support::Ansi("Dentallabor Müller\r\nLabor-ID:                 LAB-7\r\n"
                                    "Herstellungsort:")),
            std::string::npos);
}

// The quantity column of the first position line.
std::string MengeSpalte(const CLabRechKZBV& r) {
  const std::string text = r.KlarText();
  // Finds the end of the header row plus the empty line after it; the 11 characters of that marker
  // lead to the start of the first position line.
  const size_t header = text.find("G-Preis\r\n\r\n");
  // Kind 4, number 5 and description 50 each take a space after them, then unit price 7 and a
  // space: 4+1+5+1+50+1+7+1 = 70 characters before the 7-wide quantity column.
  return text.substr(header + 11 + 70, 7);
}

TEST(KlarText, QuantityShowsAsCountOrThousandths) {
  struct Case {
    const char* version;
    int art, menge;
    const char* expected;
  } cases[] = {
      {"3", Pos::ART_BEL, 2, "      2"},      // a count
      {"3", Pos::ART_BEL, 32, "     32"},
      {"3", Pos::ART_BEL, 33, "  0,033"},     // 33 and above are thousandths
      {"4", Pos::ART_BEL, 2, "  0,002"},
      {"3", Pos::ART_EDM, 2, "  0,002"},      // metal is always thousandths
      {"4", Pos::ART_NBL, 1250, "   1,25"},
      {"4", Pos::ART_NBL, 10000, "  10,00"},
      {"4", Pos::ART_NBL, -1500, "  -1,50"},
      {"3", Pos::ART_BEL, -2, "     -2"},
  };
  for (const Case& c : cases) {
    // A fresh invoice is needed for each case, since the version and the positions decide whether
    // quantities are thousandths.
    CLabRechKZBV r;
    r.m_Version = c.version;
    // Only group 1 holds a position, and the test reads only the quantity column, so no sums are
    // computed.
    r.m_MWSTGruppen[1].m_Positionen = {MakePos(c.art, "1", "x", 100, c.menge)};
    EXPECT_EQ(MengeSpalte(r), c.expected) << c.version << " " << c.art << " " << c.menge;
  }
}

}  // namespace
