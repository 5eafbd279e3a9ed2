// Data files of CGDPDUTable: the bytes of header and rows, values that would
// break the format, values that do not fit their column, and failures while
// writing (a full disk), which must never leave a half file under the name.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "GdpduLeser.h"
#include "moxfremd/GDPDU.h"
#include "support/CodePage.h"
#include "testkit/TestRoot.h"

using support::literals::operator""_ansi;
namespace fs = std::filesystem;

namespace {

class GDPDUTableTest : public testkit::TestRoot {
 protected:
  void SetUp() override {
    TestRoot::SetUp();
    fs::create_directories(Native(kOrdner));
  }
  std::string Datei(const std::string& name) { return testkit::ReadFileBytes(Native(kOrdner + name)); }
  // Nothing of the table's file exists in the folder (no temporary either).
  std::vector<std::string> Dateien() {
    std::vector<std::string> namen;
    for (const auto& e : fs::directory_iterator(Native(kOrdner))) namen.push_back(e.path().filename().string());
    return namen;
  }
  const std::string kOrdner = "C:\\Export\\";
};

CGDPDUTable DreiSpalten() {
  CGDPDUTable t("t.txt", "T", "");
  t.AddField("Nr", GDPDU_ZAHL, "", 0, true);
  t.AddField("Text", GDPDU_TEXT, "", 5);
  t.AddField("Datum", GDPDU_DATUM);
  return t;
}

TEST_F(GDPDUTableTest, HeaderAndRowsAreQuotedFieldsEndedBySemicolonAndCrLf) {
  CGDPDUTable t("t.txt", "T", "");
  t.AddField("Nr", GDPDU_ZAHL, "", 0, true);
  t.AddField("Betrag", GDPDU_BETRAG);
  t.AddField("Datum", GDPDU_DATUM);
  t.AddField("Text", GDPDU_TEXT);
  ASSERT_TRUE(t.Open(kOrdner)) << t.GetError();
  const std::string groesse = "Größe"_ansi;
  EXPECT_TRUE(t.WriteLine("1", "-1234,56", "20240229", groesse.c_str(), nullptr));
  EXPECT_TRUE(t.WriteLine({"", "", "", ""}));
  EXPECT_EQ(t.GetRowCount(), 2);
  ASSERT_TRUE(t.Close()) << t.GetError();
  EXPECT_EQ(Datei("t.txt"),
            "\"Nr\";\"Betrag\";\"Datum\";\"Text\";\r\n"
            "\"1\";\"-1234,56\";\"20240229\";\"Gr\xF6\xDF" "e\";\r\n"
            "\"\";\"\";\"\";\"\";\r\n");
}

// Values a naive writer breaks the file with: each must stay in its own field
// and record. Quotes and delimiters come back unchanged from a reader of the
// format; CR and LF come back as blanks, because auditors' programs split
// records at every line break, quoted or not: N rows are N + 1 lines.
TEST_F(GDPDUTableTest, DelimitersAndQuotesReadBackAndLineBreaksBecomeBlanks) {
  const std::pair<std::string, std::string> werte[] = {
      {"a;b", "a;b"},                               // column delimiter
      {"sagt \"ja\"", "sagt \"ja\""},               // encapsulator inside
      {"\"", "\""},                                 // only an encapsulator
      {"\"\";", "\"\";"},                           // encapsulators and delimiter
      {"Zeile 1\r\nZeile 2", "Zeile 1  Zeile 2"},   // record delimiter inside, 8 to 16 bytes
      {"Zeile 1\nZeile 2\r", "Zeile 1 Zeile 2 "},   // lone LF and CR
      {"a\rb", "a b"},                              // under 8 bytes
      {"eine lange Zeile\n und weiter", "eine lange Zeile  und weiter"},  // over 16 bytes
      {"Spalte\tmit Tabulator", "Spalte\tmit Tabulator"},  // other control bytes stay
      {"Müller „Zitat“ €"_ansi, "Müller „Zitat“ €"_ansi},  // CP1252 beyond ASCII
      {"", ""},
      {std::string(200000, '"') + "\r\n;", std::string(200000, '"') + "  ;"},  // larger than the block
      {"1234567\"", "1234567\""},                   // a quote after a whole word
  };
  CGDPDUTable t("t.txt", "T", "");
  t.AddField("Wert", GDPDU_TEXT);
  t.AddField("Nr", GDPDU_ZAHL);
  ASSERT_TRUE(t.Open(kOrdner));
  int nr = 0;
  for (const auto& [wert, gelesen] : werte) ASSERT_TRUE(t.WriteLine({wert, std::to_string(++nr)})) << t.GetError();
  ASSERT_TRUE(t.Close());

  const std::string datei = Datei("t.txt");
  EXPECT_EQ(std::count(datei.begin(), datei.end(), '\n'), std::ssize(werte) + 1);
  EXPECT_EQ(std::count(datei.begin(), datei.end(), '\r'), std::ssize(werte) + 1);
  std::vector<gdpdutest::Zeile> zeilen;
  ASSERT_TRUE(gdpdutest::LiesDatei(datei, zeilen));
  ASSERT_EQ(zeilen.size(), std::size(werte) + 1);
  EXPECT_EQ(zeilen[0], (gdpdutest::Zeile{"Wert", "Nr"}));
  for (size_t i = 0; i < std::size(werte); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(zeilen[i + 1], (gdpdutest::Zeile{werte[i].second, std::to_string(i + 1)}));
  }
  EXPECT_NE(datei.find("\"sagt \"\"ja\"\"\";"), std::string::npos);
}

TEST_F(GDPDUTableTest, ValuesAreCheckedAgainstTheirColumn) {
  struct Fall {
    GDPDUFieldType typ;
    int maxLength;
    const char* wert;
    bool passt;
  } faelle[] = {
      {GDPDU_DATUM, 0, "20241231", true},
      {GDPDU_DATUM, 0, "31.12.2024", false},  // display form, a reader takes YYYYMMDD
      {GDPDU_DATUM, 0, "20241301", false},    // no month 13
      {GDPDU_DATUM, 0, "2024123", false},
      {GDPDU_BETRAG, 0, "-0,05", true},
      {GDPDU_BETRAG, 0, "1234,5", false},     // accuracy 2 wants two decimals
      {GDPDU_BETRAG, 0, "12.50", false},      // a dot reads as grouping: 1250
      {GDPDU_BETRAG, 0, "1.234,50", false},   // no grouping symbol is declared
      {GDPDU_BETRAG, 0, ",50", false},
      {GDPDU_ZAHL, 0, "-42", true},
      {GDPDU_ZAHL, 0, "4,2", false},
      {GDPDU_ZAHL, 0, "-", false},
      {GDPDU_ZAHL, 0, "-1234567890123", true},   // longer numbers are checked eight digits at a time
      {GDPDU_ZAHL, 0, "1234567:90", false},      // ':' follows '9'
      {GDPDU_ZAHL, 0, "/2345678", false},        // '/' precedes '0'
      {GDPDU_BETRAG, 0, "123456?8,00", false},
      {GDPDU_TEXT, 3, "abc", true},
      {GDPDU_TEXT, 3, "abcd", false},         // longer than MaxLength: a reader cuts it
      {GDPDU_TEXT, 0, "beliebig lang", true},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(std::string(f.wert) + " as type " + std::to_string(f.typ));
    CGDPDUTable t("t.txt", "T", "");
    t.AddField("A", f.typ, "", f.maxLength);
    ASSERT_TRUE(t.Open(kOrdner));
    EXPECT_EQ(t.WriteLine({f.wert}), f.passt);
    EXPECT_EQ(t.GetError().empty(), f.passt);
    EXPECT_EQ(t.Close(), f.passt);
    // A refused row makes the file incomplete: it is dropped, not stored.
    EXPECT_EQ(fs::exists(Native(kOrdner + "t.txt")), f.passt);
    if (f.passt) fs::remove(Native(kOrdner + "t.txt"));
    EXPECT_TRUE(Dateien().empty());
  }
}

TEST_F(GDPDUTableTest, ARowWithTheWrongNumberOfValuesDropsTheFileAndKeepsAnOlderOne) {
  testkit::WriteFileBytes(Native(kOrdner + "t.txt"), "alt");
  CGDPDUTable t = DreiSpalten();
  ASSERT_TRUE(t.Open(kOrdner));
  EXPECT_TRUE(t.WriteLine({"1", "a", "20240101"}));
  EXPECT_FALSE(t.WriteLine({"2", "b"}));
  EXPECT_NE(t.GetError().find("2 Werte"), std::string::npos) << t.GetError();
  EXPECT_FALSE(t.WriteLine({"3", "c", "20240101"}));  // stays failed
  EXPECT_FALSE(t.Close());
  EXPECT_EQ(Datei("t.txt"), "alt");
  EXPECT_EQ(Dateien(), std::vector<std::string>{"t.txt"});
}

// A run killed before its Close leaves its rows (patient data) in a
// temporary beside the file; the next Open removes it. The temporary of a
// writer still running stays, and so does every other file.
TEST_F(GDPDUTableTest, OpenRemovesTheTemporariesOfKilledWriters) {
  // No process id goes above the kernel's highest, 2^22: that writer is gone.
  const std::string tot = "t.txt.tmp-4194305-0";
  const std::string laeuft = "t.txt.tmp-" + std::to_string(getpid()) + "-7";
  for (const std::string& name : {tot, laeuft, std::string("t.txt.tmp-x"), std::string("u.txt.tmp-4194305-0")})
    testkit::WriteFileBytes(Native(kOrdner + name), "\"1001\";\"M\xFCller\";\"19580412\";\r\n");
  CGDPDUTable t = DreiSpalten();
  ASSERT_TRUE(t.Open(kOrdner)) << t.GetError();
  ASSERT_TRUE(t.Close());
  std::vector<std::string> namen = Dateien();
  std::sort(namen.begin(), namen.end());
  EXPECT_EQ(namen, (std::vector<std::string>{"t.txt", laeuft, "t.txt.tmp-x", "u.txt.tmp-4194305-0"}));
}

TEST_F(GDPDUTableTest, OpenRefusesNamesOutsideTheFolderAndMissingFolders) {
  for (const char* url : {"..\\x.txt", "a/../../x.txt", "C:\\x.txt", "\\x.txt", "/tmp/x.txt", ""}) {
    SCOPED_TRACE(url);
    CGDPDUTable t(url, "T", "");
    t.AddField("A", GDPDU_TEXT);
    EXPECT_FALSE(t.Open(kOrdner));
    EXPECT_FALSE(t.GetError().empty());
    EXPECT_FALSE(t.WriteLine({"x"}));
  }
  CGDPDUTable t = DreiSpalten();
  EXPECT_FALSE(t.Open("C:\\Fehlt\\"));
  EXPECT_FALSE(t.Open("C:\\Mox\\Data\\Export\\"));  // the database-held store is no export folder
  EXPECT_TRUE(t.Close());                            // nothing open
}

TEST_F(GDPDUTableTest, ATableWithoutColumnsHasAnEmptyHeaderLine) {
  CGDPDUTable t("leer.txt", "Leer", "");
  ASSERT_TRUE(t.Open(kOrdner));
  EXPECT_TRUE(t.Close());
  EXPECT_EQ(Datei("leer.txt"), "\r\n");
}

TEST_F(GDPDUTableTest, DestructionClosesTheFile) {
  {
    CGDPDUTable t = DreiSpalten();
    ASSERT_TRUE(t.Open(kOrdner));
    ASSERT_TRUE(t.WriteLine({"1", "a", ""}));
  }
  EXPECT_EQ(Datei("t.txt"), "\"Nr\";\"Text\";\"Datum\";\r\n\"1\";\"a\";\"\";\r\n");
}

// A full disk, as the file-size limit gives it (EFBIG instead of ENOSPC).
TEST_F(GDPDUTableTest, AFullDiskFailsTheTableAndLeavesNoFile) {
  testkit::WriteFileBytes(Native(kOrdner + "t.txt"), "alt");
  struct rlimit alt {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &alt), 0);
  auto* altesSignal = signal(SIGXFSZ, SIG_IGN);
  struct rlimit klein = alt;
  klein.rlim_cur = 1 << 20;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &klein), 0);
  bool zeilenOk = true, closeOk = true;
  {
    CGDPDUTable t = DreiSpalten();
    EXPECT_TRUE(t.Open(kOrdner));
    for (int i = 0; i < 200000 && zeilenOk; ++i) zeilenOk = t.WriteLine({std::to_string(i), "abcde", "20240101"});
    closeOk = t.Close();
    EXPECT_NE(t.GetError().find("File too large"), std::string::npos) << t.GetError();
  }
  setrlimit(RLIMIT_FSIZE, &alt);
  signal(SIGXFSZ, altesSignal);
  EXPECT_FALSE(zeilenOk && closeOk);
  EXPECT_FALSE(closeOk);
  EXPECT_EQ(Datei("t.txt"), "alt");
  EXPECT_EQ(Dateien(), std::vector<std::string>{"t.txt"});
}

}  // namespace
