// CPatTransfer: the findings text, the zip code, filling from the records,
// the transfer file and reading the answer back.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/records/KtDatabase.h"
#include "host/records/ZPat.h"
#include "host/records/ZPraxis.h"
#include "moxfremd/PatTransfer.h"
#include "support/CodePage.h"
#include "testkit/PracticeDb.h"
#include "testkit/TestRoot.h"

using namespace support::literals;

namespace {

// A Windows-style path; the fixture's Native() maps it to the test root when the file is read.
constexpr const char* kFile = "C:\\Mox\\Temp\\ovin.xml";

// Each of the 16 codes becomes three characters: "p  a" gives "k  " + "   " + "   " + "a", that is
// "k", eight blanks, "a", once the trailing blanks of the last code are cut.
TEST(MakeBefund, CodesBecomeThreeCharactersAndTrailingBlanksGo) {
  struct Row {
    const char* why;
    std::string codes, expected;
  } rows[] = {
      {"all blank", std::string(16, ' '), ""},
      {"x is f, blanks after it dropped", "x" + std::string(15, ' '), "f"},
      {"p is k, others stay", "p  a" + std::string(12, ' '), "k        a"},
      {"last tooth keeps its place", std::string(15, ' ') + "x", std::string(45, ' ') + "f"},
      {"short text counts as blanks", "x", "f"},
  };
  // The row's reason is printed with a failure, so one failing case names itself.
  for (const auto& r : rows) EXPECT_EQ(CPatTransfer::MakeBefund(r.codes), r.expected) << r.why;
}

// The 32 codes split into two halves: the first 16 give m_BefundOK ("x" gives "f"), the last 16
// give m_BefundUK (15 blanks then "p" gives 45 blanks then "k").
TEST(MakeBefund, FillBefundSplitsTheJaws) {
  CPatTransfer t;
  t.FillBefund("x" + std::string(15, ' ') + std::string(15, ' ') + "p");
  EXPECT_EQ(t.plandata.m_Head.m_BefundOK, "f");
  EXPECT_EQ(t.plandata.m_Head.m_BefundUK, std::string(45, ' ') + "k");
}

TEST(OvPlanText, RoundTripsInKeyOrderAndEmptyIsEmpty) {
  OvPlanItems items{{12, "K2,a"}, {-1, "x"}, {3, ""}};
  // Items come out sorted by key (-1, 3, 12), and everything after the first comma is the value,
  // so "12,K2,a" keeps "K2,a".
  EXPECT_EQ(OvPlanToText(items), "-1,x;3,;12,K2,a");
  EXPECT_EQ(OvPlanFromText(OvPlanToText(items)), items);
  EXPECT_EQ(OvPlanToText({}), "");
  EXPECT_TRUE(OvPlanFromText("").empty());
  // "7" without a comma gives an empty value, "x1" has no number and atoi makes it 0, and the
  // empty parts between semicolons are skipped.
  EXPECT_EQ(OvPlanFromText("7;;x1,y;"), (OvPlanItems{{7, ""}, {0, "y"}})) << "atoi keys, empty parts skipped";
}

// Changing a copy, or the source after an assignment, must not reach the other object, including
// the plan map inside plandata.
TEST(PatTransferCopy, CopiesAreIndependent) {
  CPatTransfer a;
  a.lastname = "Berg";
  a.plandata.m_Head.m_Plan[1] = "K1";
  CPatTransfer b = a;
  b.plandata.m_Head.m_Plan[1] = "K2";
  b.lastname = "Tal";
  EXPECT_EQ(a.plandata.m_Head.m_Plan.at(1), "K1");
  EXPECT_EQ(a.lastname, "Berg");
  a = b;
  EXPECT_EQ(a.plandata.m_Head.m_Plan.at(1), "K2");
}

// Each test gets its own practice database; AddPatient and AddPractice fill it through the record
// classes.
class PatTransferTest : public testkit::PracticeDbRoot {
 protected:
  void AddPatient(const std::string& land, const std::string& patNr = "1001") {
    CZPatAdr pat;
    pat.m_PatNr = patNr;
    pat.m_AdrNr = "A" + patNr;
    pat.m_Name = "Müller"_ansi;
    pat.m_Vorname = "Anna";
    pat.m_Strasse = "Hauptstr. 1";
    // The trailing blank is kept on purpose; the zip-code test expects it back unchanged for a
    // domestic patient.
    pat.m_PLZ = "89073 ";
    pat.m_Land = land;
    pat.m_Ort = "Ulm";
    pat.m_GebDatum = "19800102";
    pat.m_Anrede = "Frau";
    pat.m_Geschlecht = "f";
    pat.m_Titel = "Dr.";
    pat.m_NamensZusatz = "MSc";
    // A fatal assertion in a helper leaves only the helper; the test itself goes on after a failed
    // write.
    ASSERT_EQ(pat.Write(), kKtOk) << pat.LastError();
  }
  void AddPractice() {
    CZPraxis praxis;
    praxis.m_PraxisId = "P1";
    praxis.m_KZV = "11";
    ASSERT_EQ(praxis.Write(), kKtOk);
    CZMandant m;
    m.m_MdId = "7";
    m.m_PraxisId = "P1";
    m.m_AbrNr = "112345";
    ASSERT_EQ(m.Write(), kKtOk);
    // Selects the mandant whose practice data FillPat copies.
    dbMdId = "7";
  }
  void WriteAnswer(const std::string& xml) { testkit::WriteFileBytes(Native("C:\\Mox\\Temp\\answer.xml"), xml); }
  std::string Exported() { return testkit::ReadFileBytes(Native(kFile)); }
};

TEST_F(PatTransferTest, FillPatTakesAddressPracticeAndZipRule) {
  struct Row {
    const char* land;
    const char* expected;
  } rows[] = {{"", "89073 "}, {"D  ", "89073 "}, {"A", "A-89073"}, {"CH ", "CH-89073"}};
  AddPractice();
  int n = 0;
  for (const auto& r : rows) {
    // Each row writes a new patient number (2001, 2002, ...) so no row overwrites an earlier
    // patient.
    const std::string patNr = std::to_string(2000 + ++n);
    AddPatient(r.land, patNr);
    CPatTransfer t;
    ASSERT_TRUE(t.FillPat(patNr));
    EXPECT_EQ(t.zipcode, r.expected) << "country '" << r.land << "'";
    EXPECT_EQ(t.lastname, "Müller"_ansi);
    EXPECT_EQ(t.nameaffix, "MSc");
    EXPECT_EQ(t.kzvgebiet + "|" + t.kzvabrnr + "|" + t.pvsmdid, "11|112345|7");
  }
}

// An unknown patient returns false and leaves the members as they were; a known patient without
// the matching mandant still succeeds.
TEST_F(PatTransferTest, FillPatChangesNothingForAnUnknownPatientAndNeedsTheWholePractice) {
  AddPatient("D");
  CPatTransfer t;
  t.lastname = "keep";
  EXPECT_FALSE(t.FillPat("999"));
  EXPECT_EQ(t.lastname, "keep");
  dbMdId = "7";  // no such mandant: the practice members stay empty
  ASSERT_TRUE(t.FillPat("1001"));
  EXPECT_EQ(t.kzvgebiet + t.kzvabrnr + t.pvsmdid, "");
}

TEST_F(PatTransferTest, ExportWritesEveryLeafInOrderEvenWhenEmpty) {
  CPatTransfer t;
  t.pvspatnr = "1001";
  t.lastname = "Müller <&>"_ansi;
  t.lehandle = "L1";
  t.plandata.m_Head.m_Metall = 2;
  t.plandata.m_Head1.m_Plan[1] = "not written";
  // A stale file at the target must be replaced, not appended to.
  testkit::WriteFileBytes(Native(kFile), "old");
  ASSERT_TRUE(t.Export(kFile));
  const std::string xml = Exported();
  // "Müller <&>" in CP1252 must appear as UTF-8 with all three markup characters escaped.
  const char* order[] = {"<ktov_transfer>", "<software>mox</software>", "<kzvgebiet", "<kzvabrnr", "<pvsmdid",
                         "<person>", "<pvspatnr>1001</pvspatnr>", "<street", "<zipcode", "<city",
                         "<lastname>M\xC3\xBCller &lt;&amp;&gt;</lastname>", "<firstname", "<dateofbirth",
                         "<salutation", "<title", "<sex", "<nameaffix", "<lehandle>L1</lehandle>", "<head>",
                         "<befundok", "<befunduk", "<plan", "<metall>2</metall>", "<stiftok", "<stiftuk",
                         "</head>", "</person>", "</ktov_transfer>"};
  size_t at = 0;
  for (const char* piece : order) {
    // Each piece is searched from where the previous one was found, so the pieces must appear in
    // this order, not just anywhere in the file.
    size_t found = xml.find(piece, at);
    ASSERT_NE(found, std::string::npos) << piece << " missing or out of order in\n" << xml;
    at = found;
  }
  // Only m_Head is exported; m_Head1 and its plan never reach the file.
  EXPECT_EQ(xml.find("head1"), std::string::npos);
  EXPECT_EQ(xml.find("not written"), std::string::npos);
}

TEST_F(PatTransferTest, ExportedFileImportsBackAndAnEmptyPlanStaysEmpty) {
  CPatTransfer t;
  t.lastname = "Berg";
  t.zipcode = "A-1010";
  // The head's fields in order: upper findings, lower findings, plan, metal, upper pins, lower
  // pins; the empty plan is written too.
  t.plandata.m_Head = {"f  k", "", {}, 3, "s1", ""};
  ASSERT_TRUE(t.Export(kFile));
  CPatTransfer back;
  // Reading the empty plan element must clear the plan map, not leave this old item.
  back.plandata.m_Head.m_Plan[5] = "cleared by the empty plan";
  ASSERT_TRUE(back.Import(kFile));
  EXPECT_TRUE(back.imported);
  EXPECT_EQ(back.lastname, "Berg");
  EXPECT_EQ(back.zipcode, "A-1010");
  EXPECT_TRUE(back.plandata.m_Head.m_Plan.empty());
  EXPECT_EQ(back.plandata.m_Head.m_Metall, 3);
  EXPECT_EQ(back.plandata.m_Head.m_BefundOK, "f  k");
  EXPECT_EQ(back.plandata.m_Head.m_StiftOK, "s1");
}

// The answer's root is in other letters than the exported one, and the text is UTF-8
// ("Stra\xC3\x9Fe" becomes CP1252 "Straße"); leaves that are absent keep the values set before.
TEST_F(PatTransferTest, ImportReadsBothHeadsAndLeavesMissingLeaves) {
  WriteAnswer(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><KTOV_Transfer><person><lastname>Stra\xC3\x9F"
      "e</lastname><head><plan>2,K;1,B</plan><metall>4</metall></head>"
      "<head1><plan>9,T</plan><befunduk>x</befunduk></head1></person></KTOV_Transfer>");
  CPatTransfer t;
  t.firstname = "kept";
  t.plandata.m_Head.m_StiftUK = "kept";
  ASSERT_TRUE(t.Import("C:\\Mox\\Temp\\answer.xml"));
  EXPECT_EQ(t.lastname, "Straße"_ansi);
  EXPECT_EQ(t.firstname, "kept");
  // Plan items read as "2,K;1,B" come back ordered by key.
  EXPECT_EQ(t.plandata.m_Head.m_Plan, (OvPlanItems{{1, "B"}, {2, "K"}}));
  EXPECT_EQ(t.plandata.m_Head.m_Metall, 4);
  EXPECT_EQ(t.plandata.m_Head.m_StiftUK, "kept");
  EXPECT_EQ(t.plandata.m_Head1.m_Plan, (OvPlanItems{{9, "T"}}));
  EXPECT_EQ(t.plandata.m_Head1.m_BefundUK, "x");
}

TEST_F(PatTransferTest, BadAnswerFilesChangeNothing) {
  struct Row {
    const char* why;
    std::string xml;
  } rows[] = {
      {"other root", "<transfer><person><lastname>X</lastname></person></transfer>"},
      {"not XML", "lastname=X\r\n"},
      {"cut off", "<ktov_transfer><person><lastname>X</lastname>"},
      {"external entity",
       "<!DOCTYPE ktov_transfer [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
       "<ktov_transfer><person><lastname>&e;</lastname></person></ktov_transfer>"},
  };
  // Each bad file must make Import return false and leave lastname and imported untouched.
  for (const auto& r : rows) {
    WriteAnswer(r.xml);
    CPatTransfer t;
    t.lastname = "Berg";
    EXPECT_FALSE(t.Import("C:\\Mox\\Temp\\answer.xml")) << r.why;
    EXPECT_EQ(t.lastname, "Berg") << r.why;
    EXPECT_FALSE(t.imported) << r.why;
  }
  CPatTransfer t;
  t.imported = true;
  // A missing answer file is no error: Import returns true and imported keeps its earlier value.
  EXPECT_TRUE(t.Import("C:\\Mox\\Temp\\missing.xml")) << "a missing file returns the result unchanged";
}

TEST_F(PatTransferTest, ExportLeavesAnUndeletableFileAlone) {
  // Export cannot remove a folder at the target path, so it must fail without touching what the
  // folder holds.
  std::filesystem::create_directories(Native(kFile));  // a folder of that name cannot be deleted as a file
  testkit::WriteFileBytes(Native(kFile) / "inside", "x");
  CPatTransfer t;
  EXPECT_FALSE(t.Export(kFile));
  EXPECT_EQ(testkit::ReadFileBytes(Native(kFile) / "inside"), "x");
}

}  // namespace
