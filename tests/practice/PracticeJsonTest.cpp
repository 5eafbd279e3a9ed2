// Practice records as JSON: round trip, the demo practice, and imports that
// must be refused whole.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "host/records/PracticeJson.h"
#include "host/records/ZPat.h"
#include "host/records/ZVDesc.h"
#include "store/Migrations.h"
#include "testkit/PracticeDb.h"
#include "testkit/TestRoot.h"

namespace {

// Reads the demo practice whole in binary mode, so its bytes reach the importer unchanged. A file
// that cannot be opened yields an empty string.
std::string DemoJson() {
  std::ifstream in(testkit::DataPath("demo-practice.json"), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Tests import into dbDatabase. OpenOther adds a second, empty target so a document can be carried
// from one database to another, and Export turns either one back into text for byte comparison.
class PracticeJson : public testkit::PracticeDbRoot {
 protected:
  // A second, empty practice database in the same root.
  void OpenOther(CKtDatabase& db) {
    // Migrate runs before Attach so the fresh file already has the tables an import writes into.
    // The ASSERTs in this void helper only return from the helper, so on failure the caller
    // continues with an unattached database.
    auto c = store::OpenSqlite(Root() / "other.sqlite", store::OpenMode::ReadWrite);
    ASSERT_TRUE(c.ok());
    ASSERT_TRUE(store::Migrate(**c).ok());
    db.Attach(std::move(*c));
  }
  // After a failed export this records the failure and returns an empty string. A comparison with
  // it then fails instead of dereferencing an error result.
  std::string Export(CKtDatabase& db) {
    auto json = host::ExportPracticeJson(db);
    EXPECT_TRUE(json.ok()) << json.error().message;
    return json.ok() ? *json : std::string();
  }
};

// The value returned by the demo import must equal the value returned when the same data is
// re-imported into the empty second database. The stream case below shows this value is 1 for a
// single stored record.
TEST_F(PracticeJson, ExportImportExportGivesTheSameDocument) {
  auto loaded = host::ImportPracticeJson(dbDatabase, DemoJson());
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  std::string first = Export(dbDatabase);

  CKtDatabase other(false);
  OpenOther(other);
  auto again = host::ImportPracticeJson(other, first);
  ASSERT_TRUE(again.ok()) << again.error().message;
  EXPECT_EQ(*again, *loaded);
  EXPECT_EQ(Export(other), first);

  // Importing the same file twice replaces by key instead of adding.
  ASSERT_TRUE(host::ImportPracticeJson(dbDatabase, first).ok());
  // After importing its own export a second time, dbDatabase must export the very same bytes, so
  // no record was added twice.
  EXPECT_EQ(Export(dbDatabase), first);
}

// CZPatAdr read by patient number returns the fields of the CZAdr record linked through AdrNr.
// Changing only CZAdr A1 therefore changes what patient 1 shows.
TEST_F(PracticeJson, ImportReplacesRecordsByKeyAndKeepsTheOthers) {
  const char* base = R"({"format":"moxfremd-practice","version":1,"records":{
    "CZPat":[{"PatNr":"1","AdrNr":"A1"},{"PatNr":"2","AdrNr":"A2"}],
    "CZAdr":[{"AdrNr":"A1","Name":"Gr\u00fcn"}]}})";
  ASSERT_TRUE(host::ImportPracticeJson(dbDatabase, base).ok());
  ASSERT_TRUE(host::ImportPracticeJson(dbDatabase, R"({"format":"moxfremd-practice","version":1,
    "records":{"CZAdr":[{"AdrNr":"A1","Name":"Blau","Strasse":"Weg 1"}]}})").ok());
  CZPatAdr p;
  ASSERT_EQ(p.GetByPatNr("1"), kKtOk);
  EXPECT_EQ(p.m_Name, "Blau");
  EXPECT_EQ(p.m_Strasse, "Weg 1");
  // Patient 2 is not named in the second document and must still exist: an import leaves records
  // it does not carry.
  ASSERT_EQ(CZPat().GetByPatNr("2"), kKtOk);
  // Importing base again restores the name and empties Strasse, because a replaced record takes
  // only the fields its document gives.
  ASSERT_TRUE(host::ImportPracticeJson(dbDatabase, base).ok());
  ASSERT_EQ(p.GetByPatNr("1"), kKtOk);
  EXPECT_EQ(p.m_Name, "Gr\xFCn");  // CP1252 inside
  EXPECT_EQ(p.m_Strasse, "");      // a field left out is stored empty

  // From a stream, with the head after the records.
  std::istringstream in(R"({"records":{"CZAdr":[{"AdrNr":"A1","Name":"Rot"}]},"version":1,"format":"moxfremd-practice"})");
  // The head comes after the records here, so format and version can only be checked once the
  // stream has been read to its end.
  auto stored = host::ImportPracticeJson(dbDatabase, in);
  ASSERT_TRUE(stored.ok()) << stored.error().message;
  EXPECT_EQ(*stored, 1u);
  ASSERT_EQ(p.GetByPatNr("1"), kKtOk);
  EXPECT_EQ(p.m_Name, "Rot");
}

TEST_F(PracticeJson, InvalidInputIsRefusedWholeNamingRecordAndField) {
  ASSERT_TRUE(host::ImportPracticeJson(dbDatabase, R"({"format":"moxfremd-practice","version":1,
    "records":{"CZPat":[{"PatNr":"9","Info":"vorher"}]}})").ok());
  const std::string before = Export(dbDatabase);
  // Each document starts with a valid record that must not be stored either.
  const std::string head = R"({"format":"moxfremd-practice","version":1,"records":{"CZPat":[{"PatNr":"9","Info":"nachher"},)";
  // The document to import, and the fragments the error message must contain.
  struct Case {
    std::string doc;
    std::vector<std::string> mentions;
  } cases[] = {
      {head + R"({"PatNr":"10","GebDatum":"x"}]}})", {"CZPat record 2", "unknown field \"GebDatum\""}},
      {head + R"({"PatNr":"10","AdrNr":5}]}})", {"CZPat record 2", "PatNr \"10\"", "field \"AdrNr\"", "string"}},
      {head + R"({"PatNr":"10","Info":"\u4e2d"}]}})", {"CZPat record 2", "field \"Info\"", "1252"}},
      {head + R"({"PatNr":"9"}]}})", {"CZPat record 2", "PatNr \"9\"", "twice"}},
      {head + R"({"PatNr":"10"}],"CZPlan":[{"PatNr":"10","LfdPlan":"1","Betrag":"zwölf"}]}})", {"CZPlan record 1", "field \"Betrag\""}},
      {head + R"({"PatNr":"10"}],"CZProgPool":[{"ProgNr":"1"}]}})", {"CZProgPool record 1", "field \"ProgNr\"", "integer"}},
      {head + R"({"PatNr":"10"}],"CZPatient":[]}})", {"unknown record class \"CZPatient\""}},
      {head + R"({"PatNr":"10"})", {"not valid JSON"}},
      {head + R"({"PatNr":"10"}]}} x)", {"not valid JSON"}},
      {head + R"(7]}})", {"CZPat record 2", "expected an object"}},
      {head + R"({"PatNr":"10","Info":{"a":[1]}}]}})", {"CZPat record 2", "field \"Info\"", "string"}},
      {head + R"({"PatNr":"10"}],"CZProgPool":[{"ProgNr":18446744073709551615}]}})", {"CZProgPool record 1", "out of range"}},
      {head + R"({"PatNr":"10"}],"CZPat":[]}})", {"\"CZPat\" appears twice"}},
      {head + R"({"PatNr":"10","Info":"a","Info":"b"}]}})", {"CZPat record 2", "field \"Info\"", "twice"}},
      {head + R"({"PatNr":"10","Info":{},"Info":"b"}]}})", {"CZPat record 2", "field \"Info\"", "twice"}},
      {head + R"({"PatNr":"10"}],"CZProgPool":[{"ProgNr":1e400}]}})", {"CZProgPool record 1", "field \"ProgNr\"", "out of range"}},
      {head + R"({"PatNr":"10","Info":-1e309}]}})", {"CZPat record 2", "field \"Info\"", "out of range"}},
      {head + R"({"PatNr":"10"}],"CZProgPool":[{"ProgNr":-9223372036854775809}]}})", {"CZProgPool record 1", "integer"}},
      {R"({"format":"moxfremd-practice","version":1,"x":[1e400],"records":{}})", {"member \"x\"", "out of range"}},
      {R"({"format":"moxfremd-practice","version":1,"version":1,"records":{}})", {"member \"version\"", "twice"}},
      {R"({"format":"moxfremd-practice","version":4294967297,"records":{}})", {"version"}},
      {R"({"format":"moxfremd-practice","version":18446744073709551617,"records":{}})", {"version"}},
      {R"({"format":"moxfremd-practice","version":2,"records":{}})", {"version"}},
      // The head is checked at the end too when it follows the records.
      {R"({"records":{"CZPat":[{"PatNr":"10"}]},"format":"moxfremd-practice","version":2})", {"version"}},
      {R"({"records":{"CZPat":[{"PatNr":"10"}]},"version":1})", {"format"}},
      {R"({"format":"moxfremd-practice","version":1})", {"records"}},
      {R"([1,2])", {"not a JSON object"}},
      {R"("text")", {"not a JSON object"}},
  };
  // Each case must fail, name its fragments and leave the export unchanged. The valid first
  // record, PatNr 9 with Info "nachher", would change the export if it had been stored.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.doc);
    auto r = host::ImportPracticeJson(dbDatabase, c.doc);
    ASSERT_FALSE(r.ok());
    for (const auto& m : c.mentions) EXPECT_NE(r.error().message.find(m), std::string::npos) << r.error().message;
    // A depth of 0 shows the failed import closed its transaction, so the next case does not run
    // inside it.
    EXPECT_EQ(dbDatabase.Connection()->TransactionDepth(), 0);
    EXPECT_EQ(Export(dbDatabase), before);
  }
}

TEST_F(PracticeJson, DemoPracticeIsPlausibleAndSetsTheWorkingContext) {
  ASSERT_TRUE(host::ImportPracticeJson(dbDatabase, DemoJson()).ok());
  // LoadWorkingContext fills the db globals from the stored records. dbLfdWorkstation comes back
  // as "  1", padded to three characters.
  ASSERT_TRUE(host::LoadWorkingContext().ok());
  EXPECT_EQ(dbPraxisId, "1");
  EXPECT_EQ(dbMdId, "1");
  EXPECT_EQ(dbLfdWorkstation, "  1");
  EXPECT_TRUE(dbDemoversion);

  // Accepts eight digits of the form YYYYMMDD with month 01–12 and day 01–31. The day is not
  // checked against its month, so "19580230" passes.
  auto isDate = [](const std::string& d) {
    return d.size() == 8 && d.find_first_not_of("0123456789") == std::string::npos && d.substr(4, 2) >= "01" && d.substr(4, 2) <= "12" &&
           d.substr(6, 2) >= "01" && d.substr(6, 2) <= "31";
  };
  CZPatAdr p(dbDatabaseRO);
  std::set<std::string> sexes;
  int patients = 0, noStreet = 0, box = 0, prefix = 0;
  // The loop walks all patients and stops at the first status other than kKtOk.
  for (int st = p.GetAll(); st == kKtOk; st = p.Next()) {
    SCOPED_TRACE(p.m_PatNr);
    ++patients;
    sexes.insert(p.m_Geschlecht);
    EXPECT_TRUE(isDate(p.m_GebDatum));
    EXPECT_FALSE(p.m_Name.empty());
    noStreet += p.m_Strasse.empty();
    box += !p.m_Postfach.empty();
    prefix += !p.m_NamensVorsatz.empty();
    CZVDesc v(dbDatabaseRO);
    // Every patient must have an insurance record that matches 20240601 exactly, with a
    // nine-character IK number.
    ASSERT_EQ(v.FindMatching(p.m_PatNr, "20240601", kKtExact), kKtOk);
    EXPECT_EQ(v.m_IkNummer.size(), 9u);
    // Every insurance must be either private or eGK, never both and never neither. For eGK, the
    // card's birth date and payer must match the record.
    EXPECT_EQ(v.IsPrivat(), !v.IsEGK());
    SEGKVersichertenstammdaten egk;
    if (v.IsEGK()) {
      ASSERT_TRUE(v.GetEGKDaten(egk));
      EXPECT_EQ(egk.m_Geburtsdatum, p.m_GebDatum);
      EXPECT_EQ(egk.m_Kostentraegerkennung, v.m_IkNummer);
    }
  }
  EXPECT_GE(patients, 30);
  // The record field is lower case (m, f, d); the card's own letters stay in its master data.
  EXPECT_EQ(sexes, (std::set<std::string>{"d", "f", "m", "x"}));
  EXPECT_GE(noStreet, 1);
  EXPECT_GE(box, 1);
  EXPECT_GE(prefix, 1);
}

}  // namespace
