// `moxfremd gdpdu export` on a demo practice with treatment entries, archive
// entries and a filed lab invoice: what an auditor's program reads back, the
// validity of the index against the published definition, the folder rules,
// and a failure in the middle of the export.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include <nlohmann/json.hpp>

#include "GdpduLeser.h"
#include "host/xml/CKtSimpleXMLReader.h"
#include "support/CodePage.h"
#include "testkit/CliRun.h"
#include "testkit/TextLines.h"
#include "testkit/TestRoot.h"

using support::literals::operator""_ansi;
namespace fs = std::filesystem;

namespace {

// Entries of 2024 (in the period), one of 2023 (before it); texts that
// would break a naive file.
const char* kEintraege = R"({"format":"moxfremd-practice","version":1,"records":{
"CZBeh":[
 {"PatNr":"1001","Datum":"20240521","LfdNr":"1","Zahn":"16","Leistung":"13c","Anzahl":1,"LebId":"2",
  "Text":"Füllung; \"mehrflächig\"\r\nzweite Zeile","Betrag":"-123.45"},
 {"PatNr":"1002","Datum":"20241231","LfdNr":"1","Zahn":"","Leistung":"01","Anzahl":2,"LebId":"2","Text":"Untersuchung","Betrag":"30.00 DM"},
 {"PatNr":"1003","Datum":"20231231","LfdNr":"1","Zahn":"","Leistung":"01","Anzahl":1,"LebId":"2","Text":"vorher","Betrag":"10.00"}],
"CZArchiv":[
 {"PatNr":"1001","LfdNr":"1","ArchivId":"7","Referenz":"1/2","Datum":"20240601","Beschreibung":"Röntgen; OPG","Dateiname":"opg.jpg"}]}})";

// The export is expected to turn these integers into decimal amounts: Gesamtbetrag_netto 17542
// becomes "175,42", Mehrwertsteuersatz 70 becomes "7,00", and Menge 1000 means one piece. "NR" is
// a placeholder that Praxis replaces before filing the invoice.
const char* kRechnung = R"(<?xml version="1.0" encoding="UTF-8"?>
<Laborabrechnung xsi:noNamespaceSchemaLocation="Laborabrechnungsdaten_(KZBV-VDZI-VDDS).xsd" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" Version="4.5">
  <Rechnung Laborname="Dentallabor &quot;Nord&quot;" Herstellungsort="D-München" Abrechnungsbereich="BY" Laborlieferdatum="2024-05-21" Laborrechnungsnummer="2024-0815" Auftragsnummer="NR" Gesamtbetrag_netto="17542" Mehrwertsteuer_gesamt="1228" Gesamtbetrag_brutto="18770">
    <MWST-Gruppe Zwischensumme_netto="17542" Mehrwertsteuersatz="70" Mehrwertsteuerbetrag="1228">
      <Position Art="BEL" Nummer="0010" Beschreibung="Modell" Einzelpreis="806" Menge="2000"/>
      <Position Art="BEL" Nummer="1022" Beschreibung="Vollkeramische Krone" Einzelpreis="14280" Menge="1000"/>
      <Position Art="MAT" Beschreibung="Zirkon; weiß" Einzelpreis="1650" Menge="1000"/>
    </MWST-Gruppe>
  </Rechnung>
</Laborabrechnung>
)";

// Each test gets its own root from TestRoot, and every CLI call below runs against that root, so
// tests never share a practice or an export folder.
class GdpduExport : public testkit::TestRoot {
 protected:
  testkit::CliResult Cli(const std::string& args) { return testkit::RunCli(Root(), args); }

  // Builds the practice every export test starts from: the demo, the entries of kEintraege, and
  // the lab invoice filed against patient 1001. The invoice only links to that patient once its
  // order number is one the CLI itself issued.
  void Praxis() {
    ASSERT_EQ(Cli("init --demo").rc, 0);
    testkit::WriteFileBytes(Root() / "eintraege.json", kEintraege);
    ASSERT_EQ(Cli("import '" + (Root() / "eintraege.json").string() + "'").rc, 0);
    const testkit::CliResult nr = Cli("call MoxGetAuftragsnummer 1001 1 1");
    ASSERT_EQ(nr.rc, 0) << nr.err;
    std::string rechnung = kRechnung;
    // Replaces the four bytes of "NR" with its quotes by the first line of the call's output,
    // which drops the trailing newline. The invoice row then reads "1001/1/1".
    rechnung.replace(rechnung.find("\"NR\""), 4, "\"" + nr.out.substr(0, nr.out.find('\n')) + "\"");
    testkit::WriteFileBytes(Root() / "labor" / "r.xml", rechnung);
    const testkit::CliResult imp = Cli("labinvoice import --vat no '" + (Root() / "labor" / "r.xml").string() + "'");
    ASSERT_EQ(imp.rc, 0) << imp.out << imp.err;
  }

  // Sorted, so comparisons with the expected lists do not depend on the order the directory
  // iterator gives.
  std::vector<std::string> Dateien(const fs::path& ordner) {
    std::vector<std::string> namen;
    for (const auto& e : fs::directory_iterator(ordner)) namen.push_back(e.path().filename().string());
    std::sort(namen.begin(), namen.end());
    return namen;
  }

  fs::path Ordner() const { return Root() / "export"; }
  // The folder is single-quoted because RunCli's arguments go through a shell. Options in `mehr`
  // come after the folder.
  std::string Export(const std::string& mehr = "") { return "gdpdu export '" + Ordner().string() + "' " + mehr; }
};

// One line per table in the order the export reports them. Behandlungen has 2 rows because the
// 2023 entry lies before the period. Patienten has 2 rows because only 1001 and 1002 appear in
// rows of 2024.
const char* kAusgabe =
    "table=Patienten rows=2 file=patienten.txt\n"
    "table=Behandlungen rows=2 file=behandlungen.txt\n"
    "table=Laborrechnungen rows=1 file=laborrechnungen.txt\n"
    "table=Laborpositionen rows=3 file=laborpositionen.txt\n"
    "table=Archiv rows=1 file=archiv.txt\n";

TEST_F(GdpduExport, IndexValidatesAndDescribesWhatAReaderFindsInEveryFile) {
  ASSERT_NO_FATAL_FAILURE(Praxis());
  const testkit::CliResult r = Cli(Export("--from 20240101 --to 20241231"));
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, kAusgabe);
  // stdout and stderr are pipes here, so anything on stderr would be an unexpected warning or
  // error.
  EXPECT_EQ(r.err, "");  // no progress bar on a pipe
  EXPECT_EQ(Dateien(Ordner()), (std::vector<std::string>{"INDEX.XML", "archiv.txt", "behandlungen.txt",
                                                         "gobd-01-08-2002.dtd", "laborpositionen.txt",
                                                         "laborrechnungen.txt", "patienten.txt"}));
  std::string meldung;
  // Validated from within the export folder, so the DTD the export writes beside INDEX.XML is the
  // one used.
  EXPECT_TRUE(gdpdutest::XmllintGueltig(Ordner() / "INDEX.XML", meldung)) << meldung;

  CKtSimpleXMLReader index;
  ASSERT_TRUE(index.ReadFile((Ordner() / "INDEX.XML").string())) << index.GetError();
  std::map<std::string, std::vector<gdpdutest::Zeile>> daten;
  for (const CKtXMLElement* t : index.GetRoot()->FindElements("Media/Table")) {
    const std::string url = t->FindElement("URL")->GetText();
    SCOPED_TRACE(url);
    EXPECT_EQ(t->FindElement("Validity/Range/From")->GetText(), "20240101");
    EXPECT_EQ(t->FindElement("Validity/Range/To")->GetText(), "20241231");
    gdpdutest::Zeile spalten;
    // The column names are the Name of each child of VariableLength, in order. The file's header
    // line must equal them exactly.
    for (const auto& c : t->FindElement("VariableLength")->GetChildren()) spalten.push_back(c->FindElement("Name")->GetText());
    std::vector<gdpdutest::Zeile>& zeilen = daten[url];
    const std::string bytes = testkit::ReadFileBytes(Ordner() / url);
    ASSERT_TRUE(gdpdutest::LiesDatei(bytes, zeilen));
    ASSERT_FALSE(zeilen.empty());
    // One line a record: readers split at line breaks before they look at quotes.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), std::ssize(zeilen));
    EXPECT_EQ(zeilen[0], spalten);
    for (const auto& z : zeilen) EXPECT_EQ(z.size(), spalten.size());
  }
  ASSERT_EQ(daten.size(), 5u);

  // Patients only as far as the rows of the period refer to them.
  ASSERT_EQ(daten["patienten.txt"].size(), 3u);
  EXPECT_EQ(daten["patienten.txt"][1][0], "1001");
  EXPECT_EQ(daten["patienten.txt"][2][0], "1002");
  const auto& beh = daten["behandlungen.txt"];
  ASSERT_EQ(beh.size(), 3u);
  // "-123.45" becomes "-123,45" with the currency "EUR" in its own column. The CR LF in the text
  // becomes two blanks, and the text is compared in CP1252.
  EXPECT_EQ(beh[1], (gdpdutest::Zeile{"1001", "20240521", "1", "16", "13c", "1", "2",
                                      "Füllung; \"mehrflächig\"  zweite Zeile"_ansi, "-123,45", "EUR"}));
  // A stored "30.00 DM" is split into the amount "30,00" and the currency "DM".
  EXPECT_EQ(beh[2][8] + " " + beh[2][9], "30,00 DM");
  const auto& rech = daten["laborrechnungen.txt"];
  ASSERT_EQ(rech.size(), 2u);
  EXPECT_EQ(rech[1][1] + "|" + rech[1][2] + "/" + rech[1][3] + "/" + rech[1][4], "Fremdlabor|1001/1/1");
  EXPECT_EQ(rech[1][6], "Dentallabor \"Nord\"");
  // Delivery date 2024-05-21 becomes 20240521. The cent values 17542, 1228 and 18770 become
  // 175,42, 12,28 and 187,70.
  EXPECT_EQ(rech[1][9] + " " + rech[1][10] + " " + rech[1][11] + " " + rech[1][12], "20240521 175,42 12,28 187,70");
  const auto& pos = daten["laborpositionen.txt"];
  ASSERT_EQ(pos.size(), 4u);
  EXPECT_EQ(pos[1][0], rech[1][0]);  // the invoice's key
  // Traced: rate 70 gives "7,00" and price 806 gives "8,06". Menge 2000 stays as is, with its unit
  // "1/1000 Stück". The total is 8,06 × 2000 / 1000 = "16,12".
  EXPECT_EQ(pos[1], (gdpdutest::Zeile{rech[1][0], "1", "7,00", "BEL", "0010", "Modell", "8,06", "2000",
                                      "1/1000 St\xFC" "ck", "16,12"}));
  EXPECT_EQ(pos[3][5], "Zirkon; weiß"_ansi);
  EXPECT_EQ(daten["archiv.txt"][1][6], "Röntgen; OPG"_ansi);
}

// The demo practice as it comes: its year fills every table, every filed
// lab invoice reads and lies in the year, and no value needs a warning.
TEST_F(GdpduExport, TheDemoPracticesYearFillsEveryTable) {
  ASSERT_EQ(Cli("init --demo").rc, 0);
  const testkit::CliResult r = Cli(Export("--from 20250101 --to 20251231"));
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::map<std::string, long> rows;
  for (const std::string& line : testkit::Lines(r.out)) {
    const auto at = line.find(" rows="), end = line.find(" file=");
    ASSERT_NE(at, std::string::npos) << line;
    // substr(6) skips "table=" and at + 6 skips " rows=", so "table=Archiv rows=1 file=archiv.txt"
    // gives rows["Archiv"] = 1.
    rows[line.substr(6, at - 6)] = std::stol(line.substr(at + 6, end - at - 6));
  }
  ASSERT_EQ(rows.size(), 5u) << r.out;
  for (const auto& [table, n] : rows) EXPECT_GT(n, 0) << table;
  EXPECT_GE(rows["Behandlungen"], 2000) << "a year of a practice";
  const auto demo = nlohmann::json::parse(testkit::ReadFileBytes(testkit::DataPath("demo-practice.json")));
  // Every filed lab invoice of the demo file is exported, none dropped for the period or for a
  // read failure.
  EXPECT_EQ(rows["Laborrechnungen"], std::ssize(demo["labInvoices"]));
  EXPECT_GT(rows["Laborpositionen"], rows["Laborrechnungen"]);
}

// A stored date that is no date (the import takes a birth date "00000000")
// is written empty with a warning that names it; the export goes on.
TEST_F(GdpduExport, ABadDateIsExportedEmptyWithAWarning) {
  ASSERT_NO_FATAL_FAILURE(Praxis());
  // AdrNr "P1002" is expected to be patient 1002 in the export.
  testkit::WriteFileBytes(Root() / "adresse.json", R"({"format":"moxfremd-practice","version":1,"records":{
"CZAdr":[{"AdrNr":"P1002","Name":"Schäfer","Vorname":"Ursula","GebDatum":"00000000"}]}})");
  ASSERT_EQ(Cli("import '" + (Root() / "adresse.json").string() + "'").rc, 0);

  const testkit::CliResult r = Cli(Export("--from 20240101 --to 20241231"));
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, kAusgabe);
  // The warning is the only stderr output, and stdout is unchanged from a clean run, so one bad
  // value does not stop or shrink the export.
  EXPECT_EQ(r.err, "gdpdu export: warning: Patienten, Patient 1002: Geburtsdatum \"00000000\" ist kein Datum "
                   "(JJJJMMTT), leer exportiert\n");
  std::vector<gdpdutest::Zeile> patienten;
  ASSERT_TRUE(gdpdutest::LiesDatei(testkit::ReadFileBytes(Ordner() / "patienten.txt"), patienten));
  ASSERT_EQ(patienten.size(), 3u);
  // Column 3 holds the birth date: empty for 1002, while 1001's valid date stays.
  EXPECT_EQ(patienten[2][0] + "|" + patienten[2][1] + "|" + patienten[2][3], "1002|Schäfer|"_ansi);
  EXPECT_EQ(patienten[1][3], "19580412");
}

// Each usage error ends with rc 2 and a message, and must not create the export folder.
TEST_F(GdpduExport, UsageErrorsAndAFolderWithFilesChangeNothing) {
  ASSERT_EQ(Cli("init --demo").rc, 0);
  struct Fall {
    std::string args;
    int rc;
  } faelle[] = {
      {"gdpdu", 2},
      {"gdpdu export", 2},
      {"gdpdu list x", 2},
      {Export("--from 2024"), 2},
      {Export("--from 20241301"), 2},
      {Export("--to"), 2},
      {Export("--from 20240201 --to 20240101"), 2},
      {Export("zweiter"), 2},
      {Export("--bogus"), 2},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.args);
    const testkit::CliResult r = Cli(f.args);
    EXPECT_EQ(r.rc, f.rc) << r.err;
    EXPECT_FALSE(r.err.empty());
    EXPECT_FALSE(fs::exists(Ordner()));
  }
  // A folder that already holds files is refused without --force (rc 1). The foreign file is left
  // untouched.
  testkit::WriteFileBytes(Ordner() / "notiz.txt", "bleibt");
  testkit::CliResult r = Cli(Export());
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
  EXPECT_EQ(Dateien(Ordner()), std::vector<std::string>{"notiz.txt"});

  testkit::WriteFileBytes(Root() / "datei", "x");
  // A path naming a regular file fails even with --force, and the file's bytes are unchanged.
  r = Cli("gdpdu export '" + (Root() / "datei").string() + "' --force");
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(testkit::ReadFileBytes(Root() / "datei"), "x");
}

// A file that cannot be written in the middle of the export (a folder stands
// where the invoices' file goes): no index remains, neither the earlier one
// nor a new one, and none of the files this run wrote. Files of the earlier
// export the run had not reached yet stay, described by no index.
TEST_F(GdpduExport, AFailureInTheMiddleLeavesNoIndexAndNoFilesOfTheRun) {
  ASSERT_NO_FATAL_FAILURE(Praxis());
  // A complete first export, so the forced run below starts over an existing index and data files.
  ASSERT_EQ(Cli(Export()).rc, 0);
  fs::remove(Ordner() / "laborrechnungen.txt");
  // A folder with content now stands under the invoices' file name, so the export cannot put its
  // file there.
  fs::create_directories(Ordner() / "laborrechnungen.txt" / "belegt");
  testkit::WriteFileBytes(Ordner() / "notiz.txt", "bleibt");

  const testkit::CliResult r = Cli(Export("--force"));
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("laborrechnungen.txt"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  // Expected leftovers are the DTD, the blocking folder, the foreign note and patienten.txt. No
  // INDEX.XML remains.
  EXPECT_EQ(Dateien(Ordner()), (std::vector<std::string>{"gobd-01-08-2002.dtd", "laborrechnungen.txt", "notiz.txt",
                                                         "patienten.txt"}));

  fs::remove_all(Ordner() / "laborrechnungen.txt");
  // Once the blocker is gone, a forced export over these leftovers reports the same as a clean
  // first export.
  const testkit::CliResult wieder = Cli(Export("--force --from 20240101 --to 20241231"));
  EXPECT_EQ(wieder.rc, 0) << wieder.err;
  EXPECT_EQ(wieder.out, kAusgabe);
}

}  // namespace
