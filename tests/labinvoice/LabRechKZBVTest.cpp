/*
 * Unit tests for the lab invoice model. Each position's amount is computed from a price in cents
 * and a quantity, and Immer1000 decides whether quantities are thousandths or counts. CalcBetraege
 * fills the group subtotals, VAT and totals, which TestBetraege later checks against the
 * positions; an overflow shows up as INT_MIN. Further tests cover SetMwSt, foreign labs without
 * VAT, blank positions, metal sums, region tables, Clear, XML element names and cent formatting.
 * TestRech lifts protected members to public, and SampleInvoice builds the group of the published
 * sample.
 */
#include "moxfremd/LabRechKZBV.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "support/CodePage.h"

namespace {

using Pos = CLabRechKZBVPosition;

// The defaults give a BEL position with a number and a description, so most tests pass only kind,
// price in cents and quantity; the description is used as given, without support::Ansi.
Pos MakePos(int art, int preis, int menge, std::string nummer = "0010",
            std::string beschreibung = "Modell") {
  Pos p;
  p.m_Art = art;
  p.m_Nummer = std::move(nummer);
  p.m_Beschreibung = std::move(beschreibung);
  p.m_Einzelpreis = preis;
  p.m_Menge = menge;
  return p;
}

// Exposes the protected members for the tests.
class TestRech : public CLabRechKZBV {
 public:
  using CLabRechKZBV::AbrechnungsbereichIndex;
  using CLabRechKZBV::AbrechnungsbereichKuerzel;
  using CLabRechKZBV::AbrechnungsbereichText;
  using CLabRechKZBV::IsAuslandOhneMwSt;
  using CLabRechKZBV::Str2State;
};

// The invoice of the published v4.5 sample (one group at 7 %).
TestRech SampleInvoice() {
  TestRech r;
  r.m_Version = "4.5";
  r.m_Herstellungsort = "D-Berlin";
  auto& g = r.m_MWSTGruppen[0];
  g.m_Mehrwertsteuersatz = 70;
  // Under version 4.5 quantities are thousandths: 806×2 = 1612, 1050, 6887 and 685×2 = 1370 sum to
  // 10919. 7% of that is 764.33, so VAT is 764 and the gross is 11683.
  g.m_Positionen = {MakePos(Pos::ART_BEL, 806, 2000), MakePos(Pos::ART_BEL, 1050, 1000),
                    MakePos(Pos::ART_BEL, 6887, 1000), MakePos(Pos::ART_BEL, 685, 2000)};
  return r;
}

TEST(LabRechPosition, ArtCodesAreExactAndCaseSensitive) {
  Pos p;
  // A default position is BEL.
  EXPECT_EQ(p.Art(), "BEL");
  for (const char* code : {"BEL", "NBL", "EDM", "MAT", "RBT"}) {
    EXPECT_TRUE(p.SetArt(code)) << code;
    EXPECT_EQ(p.Art(), code);
  }
  // After the loop the kind is RBT, the last one set, so a refused code must leave it there.
  for (const char* bad : {"bel", "BEL ", "", "XYZ"}) {
    EXPECT_FALSE(p.SetArt(bad)) << bad;
    EXPECT_EQ(p.m_Art, Pos::ART_RBT) << "kind must stay unchanged";
  }
}

TEST(LabRechPosition, AmountFollowsKindVersionAndThousandthsRule) {
  struct Case {
    int art, preis, menge;
    const char* version;
    int expected;
  } cases[] = {
      {Pos::ART_BEL, 1000, 2, "3", 2000},     // count
      {Pos::ART_BEL, 1000, 2000, "3", 2000},  // thousandths in an old version
      {Pos::ART_BEL, 1000, 2, "4", 2},        // version 4: always thousandths
      {Pos::ART_BEL, 1000, 2, "4.5", 2},
      {Pos::ART_EDM, 5000, 2, "3", 10},       // grams of metal
      {Pos::ART_BEL, 100, 32, "", 3200},      // no version: 1..32 are counts
      {Pos::ART_BEL, 100, 33, "", 3},         // 33 upwards thousandths (3.3)
      {Pos::ART_MAT, 15, 1100, "3", 17},      // 16.5 rounds up
      {Pos::ART_NBL, -15, 1100, "3", -17},    // and away from zero
      {Pos::ART_BEL, 5, 100, "4", 1},         // 0.5
      {Pos::ART_RBT, 1000, 2, "3", -2000},    // a discount is negative
      {Pos::ART_RBT, 5, 100, "4", -1},
      {Pos::ART_BEL, 1000, -2, "3", -2000},   // negative quantity stays a count
  };
  for (const Case& c : cases) {
    CLabRechKZBV r;
    r.m_Version = c.version;
    r.m_MWSTGruppen[0].m_Positionen.push_back(MakePos(c.art, c.preis, c.menge));
    // CalcBetrag gets the invoice's Immer1000 result, so the version and the other positions reach
    // it only through that flag.
    EXPECT_EQ(r.m_MWSTGruppen[0].m_Positionen[0].CalcBetrag(r.Immer1000()), c.expected)
        << "art " << c.art << " preis " << c.preis << " menge " << c.menge << " version '"
        << c.version << "'";
  }
}

// Immer1000 is on for versions of 4 and up, compared as numbers: "10" counts although as text it
// sorts before "4", and "V4" does not count. Without a version the positions decide: here a BEL or
// NBL quantity of 1000 in any group turns it on, while 999, or MAT or EDM at 5000, leave it off.
TEST(LabRechKZBV, Immer1000) {
  struct Case {
    const char* version;
    int art, menge;
    bool expected;
  } cases[] = {
      {"4", Pos::ART_BEL, 1, true},      {"10", Pos::ART_BEL, 1, true},
      {"4.5", Pos::ART_BEL, 1, true},    {"3", Pos::ART_BEL, 5000, false},
      {"V4", Pos::ART_BEL, 5000, false},  // stated but not a number: not 4 or more
      {"", Pos::ART_BEL, 999, false},    {"", Pos::ART_BEL, 1000, true},
      {"", Pos::ART_NBL, 1000, true},    {"", Pos::ART_MAT, 5000, false},
      {"", Pos::ART_EDM, 5000, false},
  };
  for (const Case& c : cases) {
    CLabRechKZBV r;
    r.m_Version = c.version;
    // Group 2 holds the position, showing that the rule looks beyond group 0.
    r.m_MWSTGruppen[2].m_Positionen.push_back(MakePos(c.art, 100, c.menge));
    EXPECT_EQ(r.Immer1000(), c.expected) << "'" << c.version << "' art " << c.art << " menge "
                                         << c.menge;
  }
}

TEST(LabRechKZBV, CalcBetraegeReproducesThePublishedSample) {
  TestRech r = SampleInvoice();
  // Stale amounts in the empty groups must be reset.
  r.m_MWSTGruppen[1].m_Zwischensumme_netto = 99;
  r.m_MWSTGruppen[1].m_Mehrwertsteuerbetrag = 9;
  // CalcBetraege writes all three groups, empty ones included.
  r.CalcBetraege();
  EXPECT_EQ(r.m_MWSTGruppen[0].m_Zwischensumme_netto, 10919);
  EXPECT_EQ(r.m_MWSTGruppen[0].m_Mehrwertsteuerbetrag, 764);
  EXPECT_EQ(r.m_MWSTGruppen[1].m_Zwischensumme_netto, 0);
  EXPECT_EQ(r.m_MWSTGruppen[1].m_Mehrwertsteuerbetrag, 0);
  EXPECT_EQ(r.m_Gesamtbetrag_netto, 10919);
  EXPECT_EQ(r.m_Mehrwertsteuer_gesamt, 764);
  EXPECT_EQ(r.m_Gesamtbetrag_brutto, 11683);
  EXPECT_TRUE(r.TestBetraege());
}

TEST(LabRechKZBV, TestBetraegeFailsOnAnyOneCentDifference) {
  TestRech base = SampleInvoice();
  // A second group at 19%: MAT 3,33 minus a 1,00 discount nets 2,33, whose VAT of 44.27 cents
  // rounds to 44.
  base.m_MWSTGruppen[1].m_Mehrwertsteuersatz = 190;
  base.m_MWSTGruppen[1].m_Positionen = {MakePos(Pos::ART_MAT, 333, 1000),
                                        MakePos(Pos::ART_RBT, 100, 1000)};
  base.CalcBetraege();
  ASSERT_TRUE(base.TestBetraege());
  ASSERT_EQ(base.m_MWSTGruppen[1].m_Zwischensumme_netto, 233);
  ASSERT_EQ(base.m_MWSTGruppen[1].m_Mehrwertsteuerbetrag, 44);  // 44.27

  // Each change must fail the check on its own. The last one changes a price without recomputing,
  // so TestBetraege compares the stored amounts with amounts recomputed from the positions. The
  // third gives a net to a group that has no positions.
  const std::function<void(CLabRechKZBV&)> changes[] = {
      [](CLabRechKZBV& r) { r.m_MWSTGruppen[0].m_Zwischensumme_netto += 1; },
      [](CLabRechKZBV& r) { r.m_MWSTGruppen[1].m_Mehrwertsteuerbetrag -= 1; },
      [](CLabRechKZBV& r) { r.m_MWSTGruppen[2].m_Zwischensumme_netto = 1; },
      [](CLabRechKZBV& r) { r.m_MWSTGruppen[2].m_Mehrwertsteuerbetrag = -1; },
      [](CLabRechKZBV& r) { r.m_Gesamtbetrag_netto += 1; },
      [](CLabRechKZBV& r) { r.m_Mehrwertsteuer_gesamt -= 1; },
      [](CLabRechKZBV& r) { r.m_Gesamtbetrag_brutto += 1; },
      [](CLabRechKZBV& r) { r.m_MWSTGruppen[1].m_Positionen[0].m_Einzelpreis += 1; },
  };
  for (size_t i = 0; i < std::size(changes); ++i) {
    // A copy for each change, so every case starts from the consistent base.
    CLabRechKZBV r = base;
    changes[i](r);
    EXPECT_FALSE(r.TestBetraege()) << "change " << i;
  }
}

TEST(LabRechKZBV, AmountsBeyondIntAreNeverSilentlyWrapped) {
  CLabRechKZBV r;
  r.m_Version = "3";
  // Under version 3 a quantity of 2 is a count, so the amount would be 2 × INT_MAX, which does not
  // fit.
  r.m_MWSTGruppen[0].m_Positionen = {MakePos(Pos::ART_BEL, INT_MAX, 2)};
  // An overflowing position reports -1, CalcBetraege marks the gross with INT_MIN, and
  // TestBetraege then rejects the invoice.
  EXPECT_EQ(r.m_MWSTGruppen[0].m_Positionen[0].CalcBetrag(false), -1);
  r.CalcBetraege();
  EXPECT_EQ(r.m_Gesamtbetrag_brutto, INT_MIN);
  EXPECT_FALSE(r.TestBetraege());

  // Two positions that fit alone but not together.
  r.m_MWSTGruppen[0].m_Positionen = {MakePos(Pos::ART_BEL, INT_MAX / 2 + 1, 1),
                                     MakePos(Pos::ART_BEL, INT_MAX / 2 + 1, 1)};
  // Each price is 1073741824 and fits on its own; their sum, 2147483648, is one past INT_MAX.
  r.CalcBetraege();
  EXPECT_EQ(r.m_MWSTGruppen[0].m_Zwischensumme_netto, INT_MIN);
  EXPECT_FALSE(r.TestBetraege());
  // Even INT_MIN, whose negation does not fit an int, prints in full.
  EXPECT_EQ(CLabRechKZBV::FormatBetrag(INT_MIN), "-21474836,48");
}

// SetMwSt sets every group's rate and works from the stored nets and the stored total: 7% of 333
// is 23.31, so 23; VAT in total is 70 + 23 = 93; gross is 1400 + 93 = 1493.
TEST(LabRechKZBV, SetMwStUsesStoredNets) {
  CLabRechKZBV r;
  r.m_MWSTGruppen[0].m_Zwischensumme_netto = 1000;
  r.m_MWSTGruppen[1].m_Zwischensumme_netto = 333;
  r.m_MWSTGruppen[1].m_Positionen = {MakePos(Pos::ART_BEL, 1, 1)};  // not recomputed
  r.m_Gesamtbetrag_netto = 1400;  // deliberately not the sum: stored value is used
  r.SetMwSt(70);
  for (const auto& g : r.m_MWSTGruppen) EXPECT_EQ(g.m_Mehrwertsteuersatz, 70);
  EXPECT_EQ(r.m_MWSTGruppen[0].m_Mehrwertsteuerbetrag, 70);
  EXPECT_EQ(r.m_MWSTGruppen[1].m_Mehrwertsteuerbetrag, 23);  // 23.31
  EXPECT_EQ(r.m_MWSTGruppen[2].m_Mehrwertsteuerbetrag, 0);
  EXPECT_EQ(r.m_MWSTGruppen[1].m_Zwischensumme_netto, 333);
  EXPECT_EQ(r.m_Mehrwertsteuer_gesamt, 93);
  EXPECT_EQ(r.m_Gesamtbetrag_brutto, 1493);
}

// Foreign without VAT needs a place not starting with "D-", an empty place included, and rate 0 in
// every group that has positions.
TEST(LabRechKZBV, IsAuslandOhneMwSt) {
  struct Case {
    const char* ort;
    int satz0, satz1;
    bool leer1;  // group 1 without positions
    bool expected;
  } cases[] = {
      {"D-Berlin", 0, 0, false, false},  // German: never foreign
      {"D-Berlin", 70, 0, false, false},
      {"CH-Basel", 0, 0, false, true},
      {"CH-Basel", 0, 70, false, false},  // one group with VAT
      {"CH-Basel", 0, 70, true, true},    // a rate on an absent group does not count
      {"", 0, 0, false, true},
      {"d-Berlin", 0, 0, false, true},  // the prefix is case-sensitive
  };
  for (const Case& c : cases) {
    TestRech r;
    r.m_Herstellungsort = c.ort;
    r.m_MWSTGruppen[0].m_Mehrwertsteuersatz = c.satz0;
    r.m_MWSTGruppen[0].m_Positionen = {MakePos(Pos::ART_BEL, 100, 1)};
    r.m_MWSTGruppen[1].m_Mehrwertsteuersatz = c.satz1;
    if (!c.leer1) r.m_MWSTGruppen[1].m_Positionen = {MakePos(Pos::ART_BEL, 100, 1)};
    r.m_MWSTGruppen[2].m_Mehrwertsteuersatz = 190;  // absent group
    EXPECT_EQ(r.IsAuslandOhneMwSt(), c.expected) << c.ort << " " << c.satz0 << "/" << c.satz1;
  }
}

// TestMussFelder fails on any blank position: a BEL whose number is only whitespace, a description
// that is only whitespace, or a quantity of 0; a negative quantity is not blank.
// RemoveBlankPositions drops exactly those and keeps the rest in order.
TEST(LabRechKZBV, BlankPositionsAreFoundAndRemovedInOrder) {
  CLabRechKZBV r;
  r.m_MWSTGruppen[0].m_Positionen = {
      MakePos(Pos::ART_BEL, 100, 1, "0010", "a"),
      MakePos(Pos::ART_BEL, 100, 1, " \t", "bel ohne nummer"),
      MakePos(Pos::ART_NBL, 100, 1, "", "b"),  // only BEL needs a number
      MakePos(Pos::ART_MAT, 100, 1, "", "\r\n "),
  };
  r.m_MWSTGruppen[2].m_Positionen = {MakePos(Pos::ART_EDM, 100, 0, "", "menge 0"),
                                     MakePos(Pos::ART_EDM, 100, -1, "", "c")};
  EXPECT_FALSE(r.TestMussFelder());
  r.RemoveBlankPositions();
  EXPECT_TRUE(r.TestMussFelder());
  ASSERT_EQ(r.m_MWSTGruppen[0].m_Positionen.size(), 2u);
  EXPECT_EQ(r.m_MWSTGruppen[0].m_Positionen[0].m_Beschreibung, "a");
  EXPECT_EQ(r.m_MWSTGruppen[0].m_Positionen[1].m_Beschreibung, "b");
  ASSERT_EQ(r.m_MWSTGruppen[2].m_Positionen.size(), 1u);
  EXPECT_EQ(r.m_MWSTGruppen[2].m_Positionen[0].m_Beschreibung, "c");
}

// CalcEDM sums EDM amounts plus each group's VAT on them. 5000 × 2 thousandths is 10, and with 19%
// it becomes 11.9, rounded to 12. The 1500 is at rate 0, the negative -1000 gets no VAT, and the
// BEL is not counted.
TEST(LabRechKZBV, CalcEDMAddsEachGroupsVatToItsMetal) {
  CLabRechKZBV r;
  r.m_Version = "3";  // EDM quantities are thousandths whatever the version
  r.m_MWSTGruppen[0].m_Mehrwertsteuersatz = 190;
  r.m_MWSTGruppen[0].m_Positionen = {MakePos(Pos::ART_EDM, 5000, 2),  // 10 + 1.9 VAT
                                     MakePos(Pos::ART_BEL, 9999, 1)};
  r.m_MWSTGruppen[1].m_Positionen = {MakePos(Pos::ART_EDM, 1000, 1500)};  // rate 0
  r.m_MWSTGruppen[2].m_Mehrwertsteuersatz = 70;
  r.m_MWSTGruppen[2].m_Positionen = {MakePos(Pos::ART_EDM, -1000, 1000)};  // < 1: no VAT
  EXPECT_EQ(r.CalcEDM(), 12 + 1500 - 1000);
}

// Counts whole units of BEL positions numbered 9700, 9710 or 97 here. Under version 3, 2 counts as
// 2 and 2500 thousandths as 2, with the 0.5 dropped. "0970", the NBL and 0.033 add nothing.
TEST(LabRechKZBV, CountBEL9700) {
  CLabRechKZBV r;
  r.m_Version = "3";
  r.m_MWSTGruppen[0].m_Positionen = {
      MakePos(Pos::ART_BEL, 1, 2, "9700"), MakePos(Pos::ART_BEL, 1, 2500, "9710"),
      MakePos(Pos::ART_BEL, 1, 5, "0970"), MakePos(Pos::ART_NBL, 1, 5, "9700")};
  r.m_MWSTGruppen[1].m_Positionen = {MakePos(Pos::ART_BEL, 1, 33, "97")};  // 0.033 -> 0
  EXPECT_EQ(r.CountBEL9700(), 2 + 2);
  r.m_Version = "4";  // now the 2 are thousandths too
  EXPECT_EQ(r.CountBEL9700(), 0 + 2);
}

TEST(LabRechKZBV, BillingRegions) {
  TestRech r;
  // For every region below KEINER, the code maps back to its index, the text starts with the code
  // and " - ", and the number has two characters.
  for (int i = 0; i < CLabRechKZBV::ABRECHNUNGSBEREICH_KEINER; ++i) {
    r.m_Abrechnungsbereich = i;
    EXPECT_EQ(TestRech::AbrechnungsbereichIndex(r.AbrechnungsbereichKuerzel()), i);
    EXPECT_EQ(r.AbrechnungsbereichText().rfind(r.AbrechnungsbereichKuerzel() + " - ", 0), 0u);
    EXPECT_EQ(r.AbrechnungsbereichNummer().size(), 2u);
  }
  r.m_Abrechnungsbereich = 2;
  EXPECT_EQ(r.AbrechnungsbereichNummer(), "02");
  EXPECT_EQ(r.AbrechnungsbereichText(), support::Ansi("BW - Baden-Württemberg"));
  r.m_Abrechnungsbereich = 15;
  EXPECT_EQ(r.AbrechnungsbereichText(), "TH - Th\xFCringen");  // CP1252
  // The number is not the index: 2 gives "02", but 7 gives "52".
  r.m_Abrechnungsbereich = 7;
  EXPECT_EQ(r.AbrechnungsbereichKuerzel(), "MVO");
  EXPECT_EQ(r.AbrechnungsbereichNummer(), "52");
  r.m_Abrechnungsbereich = CLabRechKZBV::ABRECHNUNGSBEREICH_KEINER;
  EXPECT_EQ(r.AbrechnungsbereichKuerzel(), "");
  EXPECT_EQ(r.AbrechnungsbereichNummer(), "");
  EXPECT_EQ(r.AbrechnungsbereichText(), "");
  // Lookup is case-sensitive, and an empty code finds nothing; both give -1.
  EXPECT_EQ(TestRech::AbrechnungsbereichIndex("be"), -1);
  EXPECT_EQ(TestRech::AbrechnungsbereichIndex(""), -1);
}

// Clear resets invoice data, amounts, groups and the seen flag but keeps the three lab software
// fields.
TEST(LabRechKZBV, ClearKeepsLaboratorySoftwareOnly) {
  TestRech r = SampleInvoice();
  r.CalcBetraege();
  r.m_FileName = "x.XML";
  r.m_Laborname = "Labor";
  r.m_LaborID = "1";
  r.m_Abrechnungsbereich = 3;
  r.m_Laborlieferdatum = "20250509";
  r.m_Laborrechnungsnummer = "7";
  r.m_Auftragsnummer = "1-2";
  r.m_Laborsoftwarehersteller = "H";
  r.m_Laborsoftware = "S";
  r.m_Laborsoftwareversion = "V";
  r.m_RechnungGesehen = true;
  r.Clear();
  const TestRech leer;
  EXPECT_EQ(r.m_FileName, "");
  EXPECT_EQ(r.m_Version, "");
  EXPECT_EQ(r.m_Laborname, "");
  EXPECT_EQ(r.m_LaborID, "");
  EXPECT_EQ(r.m_Herstellungsort, "");
  EXPECT_EQ(r.m_Abrechnungsbereich, CLabRechKZBV::ABRECHNUNGSBEREICH_KEINER);
  EXPECT_EQ(r.m_Laborlieferdatum, "");
  EXPECT_EQ(r.m_Laborrechnungsnummer, "");
  EXPECT_EQ(r.m_Auftragsnummer, "");
  EXPECT_EQ(r.m_Gesamtbetrag_brutto, 0);
  EXPECT_EQ(r.m_MWSTGruppen[0].m_Mehrwertsteuersatz, 0);
  EXPECT_EQ(r.m_MWSTGruppen[0].m_Zwischensumme_netto, 0);
  EXPECT_TRUE(r.m_MWSTGruppen[0].m_Positionen.empty());
  EXPECT_FALSE(r.m_RechnungGesehen);
  EXPECT_EQ(r.m_Laborsoftwarehersteller, "H");
  EXPECT_EQ(r.m_Laborsoftware, "S");
  EXPECT_EQ(r.m_Laborsoftwareversion, "V");
  // A fresh object starts with no region, group index -1 and no states.
  EXPECT_EQ(leer.m_Abrechnungsbereich, CLabRechKZBV::ABRECHNUNGSBEREICH_KEINER);
  EXPECT_EQ(leer.m_CurrentGruppe, -1);
  EXPECT_TRUE(leer.m_States.empty());
}

// Element names map only on exact, case-sensitive matches; plurals and prefixed names stay
// unknown.
TEST(LabRechKZBV, Str2StateKnowsFourElementsExactly) {
  EXPECT_EQ(TestRech::Str2State("Laborabrechnung"), CLabRechKZBV::STATE_LABORABRECHNUNG);
  EXPECT_EQ(TestRech::Str2State("Rechnung"), CLabRechKZBV::STATE_RECHNUNG);
  EXPECT_EQ(TestRech::Str2State("MWST-Gruppe"), CLabRechKZBV::STATE_MWSTGRUPPE);
  EXPECT_EQ(TestRech::Str2State("Position"), CLabRechKZBV::STATE_POSITION);
  for (const char* other : {"rechnung", "Positionen", "", "xsi:Rechnung"}) {
    EXPECT_EQ(TestRech::Str2State(other), CLabRechKZBV::STATE_UNBEKANNT) << other;
  }
}

TEST(LabRechKZBV, FormatBetrag) {
  // Cents print with a comma and two decimals, with a minus sign even below one euro and with no
  // thousands separator.
  const std::pair<int, const char*> cases[] = {
      {0, "0,00"},          {7, "0,07"},     {-5, "-0,05"},   {-100, "-1,00"},
      {123456, "1234,56"},  {-99, "-0,99"},  {INT_MAX, "21474836,47"},
  };
  for (const auto& [cent, text] : cases) EXPECT_EQ(CLabRechKZBV::FormatBetrag(cent), text);
}

}  // namespace
