/*
 * Tests the account checks of CMoxKto, with and without the checking library in the plugin
 * directory. Without it the protected checks return -1, IBANs are checked only by form and
 * TestBankData accepts anything. With it, bank codes, accounts and IBANs are checked by the
 * library, and once a directory is loaded, names and BICs come from it. The dialog-level checks
 * show a stop box or a question through the recording host and, on failure, may move the focus to
 * the box to correct.
 */
#include <gtest/gtest.h>

#include "PaymentRoot.h"
#include "moxfremd/MoxKto.h"
#include "payment/BankFile.h"
#include "support/CodePage.h"
#include "testkit/TestRoot.h"

using namespace support::literals;
using host::BoxAnswer;

namespace {

// The protected checks, for their result codes.
struct Kto : CMoxKto {
  using CMoxKto::CalcIBAN;
  using CMoxKto::IsBlzOK;
  using CMoxKto::IsKontoNrOK;
};

class MoxKtoTest : public paytest::PaymentRoot {
 protected:
  void WithLibrary() { Install("libSEVDTA20.so"); }
  // The library with the published 2013 excerpt as its directory.
  void WithExcerpt() {
    WithLibrary();
    // Loads the Latin-1 excerpt as the directory, so codes outside the excerpt then count as
    // unknown (201).
    auto loaded = payment::UpdateBankDirectory(testkit::StandardsPath("bundesbank-blz/blz_excerpt_2013_latin1.txt"));
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  }
};

TEST(MoxKtoFormat, BicNeedsEightOrElevenCharactersStartingWithSixLetters) {
  struct Row { const char* bic; bool ok; };
  // A BIC has 8 or 11 characters whose first six are letters of either case; a digit among them or
  // any other length fails.
  const Row rows[] = {{"COBADEFF", true}, {"COBADEFFXXX", true}, {"cobadeffxxx", true}, {"COBAD1FFXXX", false},
                      {"COBADEF", false}, {"COBADEFFXX", false}, {"", false}, {"COBADEFFXXXX", false}};
  for (const Row& r : rows) EXPECT_EQ(CMoxKto().IsBicOK(r.bic), r.ok) << r.bic;
}

TEST_F(MoxKtoTest, WithoutTheLibraryOnlyTheFormatChecksRemain) {
  struct Row { const char* iban; bool ok; };
  // Without the library an IBAN passes on form alone: two letters, two digits, then at most 30
  // more. The check digits are not verified, so DE88... passes, and 34 characters is the longest
  // accepted.
  const Row rows[] = {{"DE12", true}, {"DE89370400440532013000", true}, {"DE88370400440532013000", true},
                      {"D112", false}, {"DE1", false}, {"DEX2", false}, {"DE12345678901234567890123456789012", true},
                      {"DE123456789012345678901234567890123", false}};
  for (const Row& r : rows) EXPECT_EQ(CMoxKto().IsIbanOK(r.iban), r.ok) << r.iban;
  Kto kto;
  std::string name = "n", bic = "b", iban = "i";
  // Each protected check returns -1 when no library can be asked, and CalcIBAN also clears its
  // output.
  EXPECT_EQ(kto.IsBlzOK("37040044", name, bic), -1);
  EXPECT_EQ(kto.IsKontoNrOK("37040044", "123456789"), -1);
  EXPECT_EQ(kto.CalcIBAN("37040044", "532013000", iban), -1);
  EXPECT_EQ(iban, "");
  EXPECT_EQ(kto.GetInstitut("37040044"), "");
  EXPECT_EQ(kto.GetBic("DE89370400440532013000"), "");
  CKtLEditX blz, other, konto;
  blz.SetWindowText("1234");
  konto.SetWindowText("x");
  // With no library even a four-digit bank code passes, and no box is shown.
  EXPECT_TRUE(kto.TestBankData(blz, other, konto));
  EXPECT_TRUE(m_host->Lines().empty());
}

TEST_F(MoxKtoTest, TheLibraryChecksBankCodesAndAccountsByTheirMethods) {
  WithLibrary();
  Kto kto;
  std::string name, bic;
  // Result codes seen here: 0 valid, 202 bank code of wrong length, 201 unknown bank code, 211
  // wrong check digit, 104 account number too long.
  EXPECT_EQ(kto.IsBlzOK("37040044", name, bic), 0);
  EXPECT_EQ(name, "Commerzbank");
  EXPECT_EQ(kto.IsBlzOK("3704004", name, bic), 202);
  EXPECT_EQ(kto.IsBlzOK("99999999", name, bic), 201);
  EXPECT_EQ(kto.IsKontoNrOK("37040044", "532013000"), 0);
  EXPECT_EQ(kto.IsKontoNrOK("37040044", "123456789"), 211) << "a wrong check digit under method 13";
  EXPECT_EQ(kto.IsKontoNrOK("37040044", "12345678901"), 104);
  EXPECT_EQ(kto.IsKontoNrOK("99999999", "532013000"), 201);
  EXPECT_TRUE(kto.IsIbanOK("DE89370400440532013000"));
  EXPECT_FALSE(kto.IsIbanOK("DE88370400440532013000"));
  EXPECT_FALSE(kto.IsIbanOK("DE12")) << "the library's check replaces the format check";
  std::string iban;
  EXPECT_EQ(kto.CalcIBAN("37040044", "532013000", iban), 0);
  EXPECT_EQ(iban, "DE89370400440532013000");
}

TEST_F(MoxKtoTest, AMethodTheLibraryDoesNotKnowIsNeverPassed) {
  WithLibrary();
  // A record of the published file with its method changed to one no library knows.
  std::string line = testkit::ReadFileBytes(testkit::StandardsPath("bundesbank-blz/blz_excerpt_20200420_latin1_crlf.txt"));
  line = line.substr(0, line.find("\r\n"));
  // Columns 151 and 152 (offset 150) hold the check method, matching the bad-method column of the
  // bank file tests; Z9 still passes the parse.
  line.replace(150, 2, "Z9");
  testkit::WriteFileBytes(Root() / "custom.txt", line + "\r\n");
  ASSERT_TRUE(payment::UpdateBankDirectory(Root() / "custom.txt").ok());
  // Neither success nor -1: the library is there but reports the unknown method as an error.
  const int result = Kto().IsKontoNrOK(line.substr(0, 8), "532013000");
  EXPECT_NE(result, 0);
  EXPECT_NE(result, -1);
}

TEST_F(MoxKtoTest, AnUpdatedDirectoryGivesNamesAndBics) {
  WithExcerpt();
  Kto kto;
  std::string name, bic;
  EXPECT_EQ(kto.IsBlzOK("10040085", name, bic), 0);
  EXPECT_EQ(name, "Commerzbank, Gf Web-K") << "trailing blanks removed";
  EXPECT_EQ(bic, "COBADEFFINT");
  EXPECT_EQ(kto.IsBlzOK("37040044", name, bic), 201) << "not in the excerpt";
  EXPECT_EQ(kto.GetInstitut("10010010"), "Postbank");
  EXPECT_EQ(kto.GetBic("DE29100100100001000003"), "PBNKDEFF100");
  EXPECT_EQ(kto.GetBic("DE89370400440532013000"), "") << "bank not in the directory";
  std::string iban;
  EXPECT_EQ(kto.CalcIBAN("10010010", "1000003", iban), 0);
  EXPECT_EQ(iban, "DE29100100100001000003");
  // A wrong check digit gives 211 and leaves no IBAN behind.
  EXPECT_EQ(kto.CalcIBAN("10010010", "1000009", iban), 211);
  EXPECT_EQ(iban, "");
}

TEST_F(MoxKtoTest, BankDataQuestionsAndTheirFocus) {
  WithLibrary();
  // Each row holds the inputs, the queued answers, the expected result, the one expected box line
  // (nullptr for none) and whether the bank code box ends with the focus.
  struct Row { const char* blz; const char* konto; std::vector<BoxAnswer> answers; bool ok; const char* box; bool blzFocus; };
  // Empty fields pass unchecked. A malformed code stops without a question, and an unknown code
  // asks; both move the focus to the bank code box unless Yes is given. Account errors stop or ask
  // but never move the focus there.
  const Row rows[] = {
      {"", "", {}, true, nullptr, false},
      {"3704004", "1", {}, false, "Halt|Mox|BLZ hat falsches oder ungültiges Format (8 Ziffern)!", true},
      {"99999999", "1", {BoxAnswer::No}, false, "SollIch|Mox|BLZ wurde im Bankleitzahl-Verzeichnis nicht gefunden!\nTrotzdem speichern?", true},
      {"99999999", "1", {BoxAnswer::Yes}, true, "SollIch|Mox|BLZ wurde im Bankleitzahl-Verzeichnis nicht gefunden!\nTrotzdem speichern?", false},
      {"37040044", "12345678901", {}, false, "Halt|Mox|Kontonummer-Stellenzahl ist nicht korrekt!", false},
      {"37040044", "123456789", {BoxAnswer::No}, false, "SollIch|Mox|Die Kontonummer ist laut Prüfziffernberechnungsverfahren falsch!\nTrotzdem speichern?", false},
      {"37040044", "123456789", {BoxAnswer::Yes}, true, "SollIch|Mox|Die Kontonummer ist laut Prüfziffernberechnungsverfahren falsch!\nTrotzdem speichern?", false},
      {"37040044", "532013000", {}, true, nullptr, false},
  };
  for (const Row& r : rows) {
    testkit::RecordingHost host;
    for (BoxAnswer a : r.answers) host.Boxes().Answer(a);
    CWPFKtLTextBox blz, other, konto;
    blz.SetWindowText(r.blz);
    konto.SetWindowText(r.konto);
    // Focus starts on the account box so that a move to the bank code box shows.
    konto.SetFocus();
    EXPECT_EQ(CMoxKto().TestBankData(blz, other, konto), r.ok) << r.blz << " " << r.konto;
    const auto lines = host.Lines();
    EXPECT_EQ(lines.size(), r.box ? 1u : 0u) << r.blz;
    if (r.box && !lines.empty()) {
      // Box texts are written in UTF-8 here and converted so they compare with the recorded ANSI
      // lines.
      EXPECT_EQ(lines[0], support::Utf8ToAnsi(r.box));
    }
    EXPECT_EQ(blz.HasFocus(), r.blzFocus) << r.blz << " " << r.konto;
  }
}

TEST_F(MoxKtoTest, BicAndIbanChecksAskAndFocusTheBoxToCorrect) {
  WithExcerpt();
  struct Row { const char* bic; const char* iban; BoxAnswer answer; bool ok; const char* question; const char* focus; };
  // With an empty BIC only the IBAN's check digits are tested, so DE89... passes even though its
  // bank code is outside the excerpt. Once a BIC is given, that bank code is looked up and, if
  // missing, asked about. A malformed BIC fails without asking, and a BIC missing from the
  // directory asks; both focus the BIC box.
  const Row rows[] = {
      {"", "DE89370400440532013000", BoxAnswer::No, true, nullptr, ""},
      {"", "DE89370400440532013001", BoxAnswer::No, false, "Die IBAN ist ungültig!\nTrotzdem speichern?", "iban"},
      {"COBADEFFINT", "", BoxAnswer::No, true, nullptr, ""},
      {"COBAD1FFINT", "", BoxAnswer::No, false, nullptr, "bic"},
      {"COBADEFFXXX", "DE89370400440532013000", BoxAnswer::No, false,
       "Die in der IBAN enthaltene BLZ wurde im deutschen Bankleitzahl-Verzeichnis nicht gefunden!\nTrotzdem speichern (z. B. bei ausländischer Bank)?", "iban"},
      {"COBADEFFXXX", "DE89370400440532013000", BoxAnswer::Yes, true,
       "Die in der IBAN enthaltene BLZ wurde im deutschen Bankleitzahl-Verzeichnis nicht gefunden!\nTrotzdem speichern (z. B. bei ausländischer Bank)?", ""},
      {"COBADEFFXXX", "DE99370400440532013000", BoxAnswer::No, false, "Die IBAN ist ungültig!\nTrotzdem speichern?", "iban"},
      {"MARKDEF1100", "DE29100100100001000003", BoxAnswer::No, false,
       "Die BIC wurde im deutschen BIC-Verzeichnis nicht gefunden!\nTrotzdem speichern (z. B. bei ausländischer Bank)?", "bic"},
      {"PBNKDEFF100", "DE29100100100001000003", BoxAnswer::No, true, nullptr, ""},
  };
  for (const Row& r : rows) {
    testkit::RecordingHost host;
    host.Boxes().Answer(r.answer);
    CKtLEditX bic, iban;
    bic.SetWindowText(r.bic);
    iban.SetWindowText(r.iban);
    CKtLEditX elsewhere;
    // Focus starts on a third box so that only a box the check focused ends with it.
    elsewhere.SetFocus();
    EXPECT_EQ(CMoxKto().TestBicAndIban(bic, iban), r.ok) << r.bic << " " << r.iban;
    const auto lines = host.Lines();
    if (r.question) {
      ASSERT_FALSE(lines.empty()) << r.bic << " " << r.iban;
      EXPECT_EQ(lines[0], "SollIch|Mox|" + support::Utf8ToAnsi(r.question));
    }
    EXPECT_EQ(bic.HasFocus(), std::string(r.focus) == "bic") << r.bic << " " << r.iban;
    EXPECT_EQ(iban.HasFocus(), std::string(r.focus) == "iban") << r.bic << " " << r.iban;
  }
}

TEST_F(MoxKtoTest, BoxesAreFilledFromTheDirectory) {
  WithExcerpt();
  CMoxKto kto;
  CWPFKtLTextBox blz, name, bic, konto, iban;
  blz.SetWindowText("10040085");
  // Changing the bank code fills the BIC and the name from the directory.
  kto.OnChangeBLZ(blz, name, bic);
  EXPECT_EQ(bic.GetWindowText(), "COBADEFFINT");
  EXPECT_FALSE(name.GetWindowText().empty());
  // 10010010 (Postbank) computes by the standard rule; 10020200 (BHF-BANK)
  // has an IBAN rule of its own, which the library cannot apply.
  blz.SetWindowText("10010010");
  konto.SetWindowText("1000003");
  kto.OnChangeKontoNr(blz, konto, iban);
  EXPECT_EQ(iban.GetWindowText(), "DE29100100100001000003");
  EXPECT_TRUE(m_host->Lines().empty());
  konto.SetWindowText("1000009");
  kto.OnChangeKontoNr(blz, konto, iban);
  EXPECT_EQ(iban.GetWindowText(), "") << "a wrong account gives no IBAN";
  blz.SetWindowText("10020200");
  // For a bank with its own IBAN rule the computed IBAN is offered in a question: Yes keeps it,
  // and No leaves the box empty, replacing the old text either way.
  for (BoxAnswer answer : {BoxAnswer::Yes, BoxAnswer::No}) {
    testkit::RecordingHost host;
    host.Boxes().Answer(answer);
    iban.SetWindowText("old");
    kto.OnChangeKontoNr(blz, konto, iban);
    EXPECT_EQ(iban.GetWindowText(), answer == BoxAnswer::Yes ? "DE42100202000001000009" : "");
    ASSERT_EQ(host.Lines().size(), 1u);
    EXPECT_EQ(host.Lines()[0].rfind("SollIch|Mox|IBAN-Kontonummer konnte nicht eindeutig berechnet werden", 0), 0u);
  }
}

}  // namespace
