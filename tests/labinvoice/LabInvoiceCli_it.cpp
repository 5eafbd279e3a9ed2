// The labinvoice commands and MoxGetAuftragsnummer through the CLI on a demo
// practice: a folder of good and bad invoices is filed, shown, checked and
// converted.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "moxfremd/LabRechKZBV.h"
#include "testkit/CliRun.h"
#include "testkit/TestRoot.h"

namespace {

std::vector<std::string> Zeilen(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string Ersetzt(std::string text, const std::string& alt, const std::string& neu) {
  const auto pos = text.find(alt);
  if (pos != std::string::npos) text.replace(pos, alt.size(), neu);
  return text;
}

class LabInvoiceCli : public testkit::TestRoot {
 protected:
  testkit::CliResult Cli(const std::string& args) { return testkit::RunCli(Root(), args); }
};

TEST_F(LabInvoiceCli, FolderOfGoodAndBadInvoicesIsFiledShownCheckedAndConverted) {
  ASSERT_EQ(Cli("init --demo").rc, 0);
  const testkit::CliResult call = Cli("call MoxGetAuftragsnummer 1001 1 1");
  ASSERT_EQ(call.rc, 0) << call.err;
  const std::string nr = call.out.substr(0, call.out.find('\n'));
  std::string o[9];
  ASSERT_TRUE(CLabRechKZBV::TestAuftragsnummer(nr, o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7], o[8])) << nr;
  EXPECT_EQ(o[4] + "/" + o[6] + "/" + o[7], "1001/1/1");
  EXPECT_EQ(nr.back(), CLabRechKZBV::Pruefziffer(nr.substr(0, nr.size() - 1)));

  const std::string gut = Ersetzt(
      testkit::ReadFileBytes(testkit::StandardsPath("laborabrechnung/samples/289202-600-ZE-8040-30-3.xml")),
      "289202-600-ZE-8040-30-3", nr);
  const std::filesystem::path in = Root() / "labor";
  testkit::WriteFileBytes(in / "a.xml", gut);
  testkit::WriteFileBytes(in / "b.xml", Ersetzt(gut, "Art=\"BEL\"", "Art=\"XXX\""));
  testkit::WriteFileBytes(in / "c.XML", "kein XML");
  testkit::WriteFileBytes(in / "d.xml", Ersetzt(gut, nr, "kein-auftrag"));
  testkit::WriteFileBytes(in / "notiz.txt", "not an invoice");

  const testkit::CliResult imp = Cli("labinvoice import --vat no '" + in.string() + "'");
  EXPECT_EQ(imp.rc, 1);
  const std::vector<std::string> zeilen = Zeilen(imp.out);
  ASSERT_EQ(zeilen.size(), 7u) << imp.out;
  EXPECT_EQ(zeilen[0], "accepted=" + (in / "a.xml").string());
  EXPECT_EQ(zeilen[1], "rejected=" + (in / "b.xml").string());
  EXPECT_EQ(zeilen[2], "reason=Formatfehler Feld 'Art'");
  EXPECT_EQ(zeilen[3], "rejected=" + (in / "c.XML").string());
  EXPECT_GT(zeilen[4].size(), std::string("reason=").size()) << zeilen[4];
  EXPECT_EQ(zeilen[5], "rejected=" + (in / "d.xml").string());
  EXPECT_EQ(zeilen[6], "reason=Auftragsnummer ung\xC3\xBCltig: kein-auftrag");

  // Only the good invoice is in the store, under its order, byte for byte.
  const testkit::CliResult order = Cli("files list 'C:\\Mox\\Data\\LabRechKZBV\\1001\\1\\1\\I\\'");
  ASSERT_EQ(order.rc, 0) << order.err;
  ASSERT_EQ(Zeilen(order.out).size(), 1u) << order.out;
  EXPECT_EQ(order.out.rfind(R"(C:\\Mox\\Data\\LabRechKZBV\\1001\\1\\1\\I\\a.xml)" "\t", 0), 0u) << order.out;
  ASSERT_EQ(Cli("files get 'C:\\Mox\\Data\\LabRechKZBV\\1001\\1\\1\\I\\a.xml' '" + (Root() / "got.xml").string() + "'").rc, 0);
  EXPECT_EQ(testkit::ReadFileBytes(Root() / "got.xml"), gut);

  const testkit::CliResult check = Cli("labinvoice check '" + (in / "a.xml").string() + "'");
  EXPECT_EQ(check.rc, 0);
  EXPECT_EQ(check.out, "TestBetraege=true\nTestMussFelder=true\nIsAuslandOhneMwSt=false\n");

  const testkit::CliResult show = Cli("labinvoice show '" + (in / "a.xml").string() + "'");
  ASSERT_EQ(show.rc, 0) << show.err;
  EXPECT_NE(show.out.find("Auftragsnummer:           " + nr + "\r\n"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("Vollst\xC3\xA4ndige Unterf\xC3\xBCtterung"), std::string::npos) << show.out;

  const std::filesystem::path aus = Root() / "aus.xml";
  ASSERT_EQ(Cli("labinvoice convert '" + (in / "a.xml").string() + "' '" + aus.string() + "'").rc, 0);
  EXPECT_EQ(Cli("labinvoice show '" + aus.string() + "'").out, show.out);

  EXPECT_EQ(Cli("labinvoice import --vat").rc, 2);
  std::filesystem::create_directories(Root() / "leer");
  const testkit::CliResult leer = Cli("labinvoice import '" + (Root() / "leer").string() + "'");
  EXPECT_EQ(leer.rc, 1);
  EXPECT_NE(leer.err.find("no invoice files"), std::string::npos) << leer.err;
  EXPECT_EQ(Cli("labinvoice import --vat maybe '" + (in / "a.xml").string() + "'").rc, 2);

  const testkit::CliResult falsch = Cli("labinvoice show '" + (in / "b.xml").string() + "'");
  EXPECT_EQ(falsch.rc, 1);
  EXPECT_NE(falsch.err.find("Formatfehler Feld 'Art'"), std::string::npos) << falsch.err;
}

}  // namespace
