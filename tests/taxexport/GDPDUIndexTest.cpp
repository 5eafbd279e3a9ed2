// The index document and the definition beside it: the index validates
// against the published 2002 definition, describes each table's columns as
// added, and is refused (no file) where that definition could not hold it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "GdpduLeser.h"
#include "host/Paths.h"
#include "host/xml/CKtSimpleXMLReader.h"
#include "moxfremd/GDPDU.h"
#include "testkit/TestRoot.h"

namespace fs = std::filesystem;

namespace {

class Tabellen : public CGDPDUDataSet {
 public:
  explicit Tabellen(std::vector<CGDPDUTable>& t) : CGDPDUDataSet("Praxis & Co", "M\xFCnchen", "<Test>"), m_t(t) {}

 protected:
  bool AddTables(CKtXMLWriter& w) override {
    for (auto& t : m_t)
      if (!t.AddXML(w)) {
        m_Error = t.GetError();
        return false;
      }
    return true;
  }
  std::vector<CGDPDUTable>& m_t;
};

class GDPDUIndexTest : public testkit::TestRoot {
 protected:
  void SetUp() override {
    TestRoot::SetUp();
    fs::create_directories(Native(kOrdner));
    const fs::path dtd = Native(GetMoxDataROPath() + kGDPDUDTDSource);
    fs::create_directories(dtd.parent_path());
    fs::copy_file(testkit::StandardsPath("gdpdu/gdpdu-01-08-2002.dtd"), dtd);
  }
  const std::string kOrdner = "C:\\Export\\";
};

std::vector<CGDPDUTable> Beispiel() {
  std::vector<CGDPDUTable> v;
  v.emplace_back("a.txt", "A", "Mit Zeitraum", "20240101", "20241231");
  v.back().AddField("Nr", GDPDU_ZAHL, "Nummer", 0, true);
  v.back().AddField("Datum", GDPDU_DATUM, "", 0, true);
  v.back().AddField("Text", GDPDU_TEXT, "", 40);
  v.back().AddField("Betrag", GDPDU_BETRAG, "", 12);  // MaxLength only for text columns
  v.emplace_back("b.txt", "B", "", "20240101");        // open end, no description
  v.back().AddField("Text", GDPDU_TEXT);
  v.emplace_back("c.txt", "C", "Ohne Zeitraum");
  v.back().AddField("Nr", GDPDU_ZAHL);
  return v;
}

TEST_F(GDPDUIndexTest, IndexValidatesAgainstThePublishedDefinitionAndDescribesTheColumns) {
  auto tabellen = Beispiel();
  Tabellen ds(tabellen);
  ASSERT_TRUE(ds.CopyDTD(kOrdner)) << ds.GetError();
  ASSERT_TRUE(ds.WriteIndexXML(kOrdner)) << ds.GetError();
  const fs::path index = Native(kOrdner + kGDPDUIndexFile);
  std::string meldung;
  EXPECT_TRUE(gdpdutest::XmllintGueltig(index, meldung)) << meldung;

  CKtSimpleXMLReader reader;
  ASSERT_TRUE(reader.ReadFile(index.string()));
  const CKtXMLElement* root = reader.GetRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->FindElement("DataSupplier/Location")->GetText(), "M\xFCnchen");
  const CKtXMLElement* media = root->FindElement("Media");
  ASSERT_NE(media, nullptr);
  std::vector<const CKtXMLElement*> tables = media->FindElements("Table");
  ASSERT_EQ(tables.size(), 3u);
  const auto* a = tables[0];
  EXPECT_EQ(a->FindElement("Validity/Range/From")->GetText(), "20240101");
  EXPECT_EQ(a->FindElement("Validity/Range/To")->GetText(), "20241231");
  EXPECT_EQ(a->FindElement("Range/From")->GetText(), "2");
  std::vector<const CKtXMLElement*> spalten;
  for (const auto& c : a->FindElement("VariableLength")->GetChildren()) spalten.push_back(c.get());
  ASSERT_EQ(spalten.size(), 4u);
  EXPECT_EQ(spalten[0]->GetName(), "VariablePrimaryKey");
  EXPECT_EQ(spalten[1]->GetName(), "VariablePrimaryKey");
  EXPECT_EQ(spalten[2]->GetName(), "VariableColumn");
  EXPECT_EQ(spalten[1]->FindElement("Description")->GetText(), "Datum");  // the name stands in
  EXPECT_EQ(spalten[1]->FindElement("Date/Format")->GetText(), "YYYYMMDD");
  EXPECT_EQ(spalten[2]->FindElement("MaxLength")->GetText(), "40");
  EXPECT_EQ(spalten[3]->FindElement("Numeric/Accuracy")->GetText(), "2");
  EXPECT_EQ(spalten[3]->FindElement("MaxLength"), nullptr);
  const auto* b = tables[1];
  EXPECT_EQ(b->FindElement("Description"), nullptr);
  EXPECT_EQ(b->FindElement("Validity/Range/To"), nullptr);
  EXPECT_EQ(tables[2]->FindElement("Validity"), nullptr);
}

TEST_F(GDPDUIndexTest, TablesTheDefinitionCannotHoldLeaveNoIndex) {
  struct Fall {
    const char* label;
    std::function<void(CGDPDUTable&)> aendere;
  } faelle[] = {
      {"no columns", [](CGDPDUTable&) {}},
      {"key column after a plain one",
       [](CGDPDUTable& t) {
         t.AddField("A", GDPDU_TEXT);
         t.AddField("K", GDPDU_TEXT, "", 0, true);
       }},
      {"valid-to without valid-from",
       [](CGDPDUTable& t) {
         t.AddField("A", GDPDU_TEXT);
         t.SetValidity("", "20241231");
       }},
      {"validity not a date",
       [](CGDPDUTable& t) {
         t.AddField("A", GDPDU_TEXT);
         t.SetValidity("01.01.2024", "");
       }},
      {"unknown column type", [](CGDPDUTable& t) { t.AddField("A", static_cast<GDPDUFieldType>(7)); }},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.label);
    auto tabellen = Beispiel();
    tabellen.emplace_back("x.txt", "X", "");
    f.aendere(tabellen.back());
    Tabellen ds(tabellen);
    EXPECT_FALSE(ds.WriteIndexXML(kOrdner));
    EXPECT_FALSE(ds.GetError().empty());
    EXPECT_FALSE(fs::exists(Native(kOrdner + kGDPDUIndexFile)));
  }
}

TEST_F(GDPDUIndexTest, CopyDTDReplacesAReadOnlyCopyAndFailsWithoutTheSource) {
  const fs::path kopie = Native(kOrdner + kGDPDUDTDFile);
  testkit::WriteFileBytes(kopie, "alt");
  fs::permissions(kopie, fs::perms::owner_read);
  auto tabellen = Beispiel();
  Tabellen ds(tabellen);
  ASSERT_TRUE(ds.CopyDTD(kOrdner)) << ds.GetError();
  EXPECT_EQ(testkit::ReadFileBytes(kopie), testkit::ReadFileBytes(testkit::StandardsPath("gdpdu/gdpdu-01-08-2002.dtd")));
  EXPECT_NE(fs::status(kopie).permissions() & fs::perms::owner_write, fs::perms::none);

  fs::remove(Native(GetMoxDataROPath() + kGDPDUDTDSource));
  EXPECT_FALSE(ds.CopyDTD(kOrdner));
  EXPECT_NE(ds.GetError().find("gdpdu-01-08-2002.dtd"), std::string::npos) << ds.GetError();
}

}  // namespace
