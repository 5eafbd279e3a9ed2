// The labinvoice commands and MoxGetAuftragsnummer through the CLI on a demo
// practice: a folder of good and bad invoices is filed, shown, checked and
// converted.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "moxfremd/LabRechKZBV.h"
#include "testkit/CliRun.h"
#include "testkit/TestRoot.h"

namespace {

// Splits on '\n' only, so a CR before it stays at the end of the line.
std::vector<std::string> Zeilen(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Replaces only the first occurrence and returns the text unchanged when alt is absent.
std::string Ersetzt(std::string text, const std::string& alt, const std::string& neu) {
  const auto pos = text.find(alt);
  if (pos != std::string::npos) text.replace(pos, alt.size(), neu);
  return text;
}

// Fixture whose Cli runs the command-line tool against this test's root folder.
class LabInvoiceCli : public testkit::TestRoot {
 protected:
  testkit::CliResult Cli(const std::string& args) { return testkit::RunCli(Root(), args); }
};

TEST_F(LabInvoiceCli, FolderOfGoodAndBadInvoicesIsFiledShownCheckedAndConverted) {
  ASSERT_EQ(Cli("init --demo").rc, 0);
  const testkit::CliResult call = Cli("call MoxGetAuftragsnummer 1001 1 1");
  ASSERT_EQ(call.rc, 0) << call.err;
  // The order number is the first line of stdout.
  const std::string nr = call.out.substr(0, call.out.find('\n'));
  std::string o[9];
  // The number must split as a compact or long form; its three call arguments come back as outputs
  // 5, 7 and 8.
  ASSERT_TRUE(CLabRechKZBV::TestAuftragsnummer(nr, o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7], o[8])) << nr;
  EXPECT_EQ(o[4] + "/" + o[6] + "/" + o[7], "1001/1/1");
  EXPECT_EQ(nr.back(), CLabRechKZBV::Pruefziffer(nr.substr(0, nr.size() - 1)));

  // The published sample with its order number swapped for the demo's, so it files under 1001\1\1.
  const std::string gut = Ersetzt(
      testkit::ReadFileBytes(testkit::StandardsPath("laborabrechnung/samples/289202-600-ZE-8040-30-3.xml")),
      "289202-600-ZE-8040-30-3", nr);
  const std::filesystem::path in = Root() / "labor";
  testkit::WriteFileBytes(in / "a.xml", gut);
  // b differs only by an unknown kind. c is not XML, yet its upper-case extension still makes it a
  // candidate. d carries an order number that does not split. notiz.txt is left out because of its
  // extension.
  testkit::WriteFileBytes(in / "b.xml", Ersetzt(gut, "Art=\"BEL\"", "Art=\"XXX\""));
  testkit::WriteFileBytes(in / "c.XML", "kein XML");
  testkit::WriteFileBytes(in / "d.xml", Ersetzt(gut, nr, "kein-auftrag"));
  testkit::WriteFileBytes(in / "notiz.txt", "not an invoice");

  const testkit::CliResult imp = Cli("labinvoice import --vat no '" + in.string() + "'");
  // Exit code 1 here, where files were rejected even though a.xml was filed.
  EXPECT_EQ(imp.rc, 1);
  const std::vector<std::string> zeilen = Zeilen(imp.out);
  // One line for the accepted file and two for each of the three rejected ones gives 1 + 2 * 3 =
  // 7; notiz.txt yields none.
  ASSERT_EQ(zeilen.size(), 7u) << imp.out;
  EXPECT_EQ(zeilen[0], "accepted=" + (in / "a.xml").string());
  EXPECT_EQ(zeilen[1], "rejected=" + (in / "b.xml").string());
  EXPECT_EQ(zeilen[2], "reason=Formatfehler Feld 'Art'");
  EXPECT_EQ(zeilen[3], "rejected=" + (in / "c.XML").string());
  // The parser's message for c is not fixed; the test only requires that one is present.
  EXPECT_GT(zeilen[4].size(), std::string("reason=").size()) << zeilen[4];
  EXPECT_EQ(zeilen[5], "rejected=" + (in / "d.xml").string());
  // Reasons are printed in UTF-8.
  EXPECT_EQ(zeilen[6], "reason=Auftragsnummer ung\xC3\xBCltig: kein-auftrag");

  // Only the good invoice is in the store, under its order, byte for byte.
  const testkit::CliResult order = Cli("files list 'C:\\Mox\\Data\\LabRechKZBV\\1001\\1\\1\\I\\'");
  // The folder is LabRechKZBV\<patient>\<plan>\<third argument>\I\, built from the order number's
  // fields.
  ASSERT_EQ(order.rc, 0) << order.err;
  ASSERT_EQ(Zeilen(order.out).size(), 1u) << order.out;
  // A listing line starts with the path, each backslash shown doubled, followed by a tab.
  EXPECT_EQ(order.out.rfind(R"(C:\\Mox\\Data\\LabRechKZBV\\1001\\1\\1\\I\\a.xml)" "\t", 0), 0u) << order.out;
  ASSERT_EQ(Cli("files get 'C:\\Mox\\Data\\LabRechKZBV\\1001\\1\\1\\I\\a.xml' '" + (Root() / "got.xml").string() + "'").rc, 0);
  // The store keeps the imported bytes unchanged.
  EXPECT_EQ(testkit::ReadFileBytes(Root() / "got.xml"), gut);

  const testkit::CliResult check = Cli("labinvoice check '" + (in / "a.xml").string() + "'");
  EXPECT_EQ(check.rc, 0);
  // check prints one key=value line per test, in this order.
  EXPECT_EQ(check.out, "TestBetraege=true\nTestMussFelder=true\nIsAuslandOhneMwSt=false\n");

  const testkit::CliResult show = Cli("labinvoice show '" + (in / "a.xml").string() + "'");
  ASSERT_EQ(show.rc, 0) << show.err;
  // show prints CRLF lines with the same labels as KlarText but in UTF-8, so the umlauts checked
  // next are UTF-8 bytes.
  EXPECT_NE(show.out.find("Auftragsnummer:           " + nr + "\r\n"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("Vollst\xC3\xA4ndige Unterf\xC3\xBCtterung"), std::string::npos) << show.out;

  const std::filesystem::path aus = Root() / "aus.xml";
  ASSERT_EQ(Cli("labinvoice convert '" + (in / "a.xml").string() + "' '" + aus.string() + "'").rc, 0);
  // Converting and then showing again must give identical text, so conversion loses no shown
  // field.
  EXPECT_EQ(Cli("labinvoice show '" + aus.string() + "'").out, show.out);

  // A missing --vat value is a usage error with exit code 2, as is the unknown value "maybe"
  // further on.
  EXPECT_EQ(Cli("labinvoice import --vat").rc, 2);
  std::filesystem::create_directories(Root() / "leer");
  // An empty folder gives exit code 1 and a message on stderr.
  const testkit::CliResult leer = Cli("labinvoice import '" + (Root() / "leer").string() + "'");
  EXPECT_EQ(leer.rc, 1);
  EXPECT_NE(leer.err.find("no invoice files"), std::string::npos) << leer.err;
  EXPECT_EQ(Cli("labinvoice import --vat maybe '" + (in / "a.xml").string() + "'").rc, 2);

  const testkit::CliResult falsch = Cli("labinvoice show '" + (in / "b.xml").string() + "'");
  // show refuses a bad file with the same reason import gave.
  EXPECT_EQ(falsch.rc, 1);
  EXPECT_NE(falsch.err.find("Formatfehler Feld 'Art'"), std::string::npos) << falsch.err;
}

}  // namespace

namespace {

// The demo practice's lab invoices: each is filed under its order with the
// order number built from the loaded records; one whose plan is not in the
// file stops init, naming it; a file without invoices files none.
TEST_F(LabInvoiceCli, DemoInvoicesAreFiledUnderTheirOrders) {
  // Minimal practice records: patient 7 has plan 2 under mandant 1, and there is no plan 9.
  const std::string head = R"({"format":"moxfremd-practice","version":1,"records":{
    "CZMoxSystem":[{"SystemId":"1","PraxisId":"1","MdId":"1"}],
    "CZPraxis":[{"PraxisId":"1","AdrNr":"PRAX1","KZV":"11"}],
    "CZMandant":[{"MdId":"1","PraxisId":"1","AdrNr":"MD1","AbrNr":"112345","KZVNr":"11"}],
    "CZAdr":[{"AdrNr":"MD1","Name":"Praxis","PLZ":"80331"}],
    "CZLeb":[{"LebId":"1","GueltigAb":"20150101","MdIdK":"1","MdIdP":"1"}],
    "CZPat":[{"PatNr":"7","AdrNr":"P7","LebId":"1","MdId":"1"}],
    "CZPlan":[{"PatNr":"7","LfdPlan":"2","PlanArt":"2","LebId":"1","MdId":"1"}]})";
  const std::string xml = testkit::ReadFileBytes(
      testkit::StandardsPath("laborabrechnung/samples/289202-600-ZE-8040-30-3.xml"));
  // Builds one labInvoices entry whose XML carries "{Auftragsnummer}" in place of the sample's
  // number, for init to fill in.
  auto invoice = [&](const char* plan, bool fromLab) {
    nlohmann::json i = {{"PatNr", "7"}, {"LfdPlan", plan}, {"LfdNr", "1"}, {"VomLabor", fromLab},
                        {"XML", Ersetzt(xml, "289202-600-ZE-8040-30-3", "{Auftragsnummer}")}};
    return i.dump();
  };
  struct Fall {
    std::string invoices;  // the member, or nothing
    int rc;
    const char* listed;  // the order folder's listing holds this
  };
  // Three cases: no member at all; two invoices for plan 2 with VomLabor true and false; one
  // invoice for the missing plan 9, which must make init fail.
  const Fall faelle[] = {
      {"", 0, ""},
      {R"(,"labInvoices":[)" + invoice("2", true) + "," + invoice("2", false) + "]", 0, "\\I\\\\"},
      {R"(,"labInvoices":[)" + invoice("9", true) + "]", 1, ""},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.invoices.substr(0, 40));
    // A fresh practice folder for each case, so filings from an earlier case cannot satisfy a
    // later one.
    std::filesystem::remove_all(Root() / "r");
    std::filesystem::create_directories(Root() / "r");
    testkit::WriteFileBytes(Root() / "demo.json", head + f.invoices + "}");
    // The variable points init --demo at this file and is removed right after, so it does not
    // reach later runs.
    setenv("MOX_DEMO_PRACTICE", (Root() / "demo.json").c_str(), 1);
    const testkit::CliResult init = testkit::RunCli(Root() / "r", "init --demo");
    unsetenv("MOX_DEMO_PRACTICE");
    EXPECT_EQ(init.rc, f.rc) << init.err;
    if (f.rc != 0) {
      // The message counts invoices from 1 and names the patient and the plan.
      EXPECT_NE(init.err.find("lab invoice 1: no order number for patient 7, plan 9"), std::string::npos) << init.err;
      continue;
    }
    const std::string nr = Zeilen(testkit::RunCli(Root() / "r", "call MoxGetAuftragsnummer 7 2 1").out).at(0);
    const auto files = Zeilen(testkit::RunCli(Root() / "r", "labinvoice show 'C:\\Mox\\Data\\LabRechKZBV\\7\\2\\1\\I\\" +
                                                              nr + ".XML'").out);
    if (f.invoices.empty()) {
      EXPECT_TRUE(files.empty());
      continue;
    }
    ASSERT_FALSE(files.empty());
    const std::string listing = testkit::RunCli(Root() / "r", "files list 'C:\\Mox\\Data\\LabRechKZBV\\7\\2\\1\\M\\'").out;
    EXPECT_NE(listing.find(nr + ".XML"), std::string::npos) << listing;  // the practice's own
    std::string all;
    for (const auto& line : files) all += line + "\n";
    EXPECT_NE(all.find(nr), std::string::npos) << all;  // the number in the filed invoice
  }
}

}  // namespace
