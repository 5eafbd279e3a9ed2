// The integration file: derived values, removal of marked documents and
// emptied patients with the rest kept byte for byte, hostile files.
#include "moxfremd/XMLArchivIntegrationFile.h"

#include <gtest/gtest.h>

#include "testkit/TestRoot.h"

namespace {

namespace fs = std::filesystem;

class IntegrationFileTest : public testkit::TestRoot {
 protected:
  std::string Write(const std::string& bytes) {
    fs::path p = Root() / "KTTREFFE.XML";
    testkit::WriteFileBytes(p, bytes);
    return p.string();
  }
};

std::string Doc(const std::string& id, const std::string& extra = {}) {
  return "<document><archiveID>1</archiveID><documentID>" + id + "</documentID><pageNo>1</pageNo>" + extra +
         "</document>";
}

std::string Patient(const std::string& nr, const std::string& docs) {
  return "<patient><masterData><patientData><patientID>" + nr +
         "</patientID></patientData><personData><familyName>Berg</familyName><dateOfBirth>1980-02-29T00:00:00"
         "</dateOfBirth></personData></masterData>\n  <folder><folderName>Briefe</folderName>" + docs + "</folder></patient>";
}

TEST_F(IntegrationFileTest, DerivedValuesAsTheArchiveMeansThem) {
  std::string file = Write("<?xml version=\"1.0\"?>\n<archive>" +
                           Patient("51001", Doc("1", "<dataSourceType>36</dataSourceType><pregnancy>true</pregnancy>"
                                                     "<exposure>1,75</exposure><teeth1>18</teeth1>") +
                                                Doc("2", "<dataSourceType>37</dataSourceType><label1>Mine</label1>"
                                                         "<pregnancy>1</pregnancy><exposure> 2.5</exposure>") +
                                                Doc("3", "<newDocType>7</newDocType><dataSourceType>36</dataSourceType>"
                                                         "<created>2024-05-06T10:00</created>")) +
                           "</archive>");
  CXMLArchivIntegrationFile x;
  ASSERT_TRUE(x.LoadXMLIntegrationFile(file)) << x.GetLastResult();
  auto& p = x.GetXMLArchivPatients().at(0);
  EXPECT_EQ(p.dateOfBirth, "19800229");
  EXPECT_EQ(p.folders, std::set<std::string>{"Briefe"});
  const auto& d = p.documents;
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].newDocType, "31");
  EXPECT_EQ(d[0].label1, "DICOM");
  EXPECT_FALSE(d[0].pregnancy);  // only "1" is true
  EXPECT_FLOAT_EQ(d[0].exposure, 1.0f);  // decimal comma: the part before it
  EXPECT_EQ(d[0].teeth1, 18u);
  EXPECT_EQ(d[1].newDocType, "23");
  EXPECT_EQ(d[1].label1, "Mine");
  EXPECT_TRUE(d[1].pregnancy);
  EXPECT_FLOAT_EQ(d[1].exposure, 2.5f);
  EXPECT_EQ(d[2].newDocType, "7");
  EXPECT_EQ(d[2].created, "20240506");
  EXPECT_EQ(d[2].folder, "Briefe");
}

TEST_F(IntegrationFileTest, SavingRemovesMarkedDocumentsAndEmptiedPatientsAndKeepsTheRest) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<!-- Arvelon -->\n<archive>\n  ";
  const std::string keep = Patient("51002", Doc("20") + "\n      " + Doc("21", "<comment>Gr\xFC\xDF" "e</comment>"));
  std::string file = Write(head + Patient("51001", Doc("10")) + "\n  " + keep + "\n</archive>\n");
  CXMLArchivIntegrationFile x;
  ASSERT_TRUE(x.LoadXMLIntegrationFile(file));
  auto& patients = x.GetXMLArchivPatients();
  patients[0].documents[0].m_bDelete = true;  // the only one: the patient goes
  patients[1].documents[0].m_bDelete = true;  // one of two: the patient stays
  ASSERT_TRUE(x.SaveXMLIntegrationFile(file)) << x.GetLastResult();
  EXPECT_EQ(testkit::ReadFileBytes(file),
            // the blank in front of a removed element goes with it
            head + Patient("51002", "\n      " + Doc("21", "<comment>Gr\xFC\xDF" "e</comment>")) + "\n</archive>\n");
  ASSERT_EQ(x.GetXMLArchivPatients().size(), 1u);
  EXPECT_EQ(x.GetXMLArchivPatients()[0].documents.size(), 1u);
}

TEST_F(IntegrationFileTest, EntryKeysMatchByIntegerValue) {
  SXMLArchivDocument d;
  d.archiveID = "1";
  d.documentID = "0042";
  d.pageNo = "1";
  EXPECT_TRUE((SIntegrationFileEntry{1, 42, 1}.Matches(d)));
  EXPECT_FALSE((SIntegrationFileEntry{1, 42, 2}.Matches(d)));
  d.documentID = "x";
  EXPECT_FALSE((SIntegrationFileEntry{1, 0, 1}.Matches(d)));
}

TEST_F(IntegrationFileTest, HostileOrBrokenFilesAreRefused) {
  struct Case {
    const char* why;
    std::string bytes;
  } cases[] = {
      {"external entity", "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><archive>&x;</archive>"},
      {"billion laughs", "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;"
                         "&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><archive>&c;</archive>"},
      {"not well-formed", "<archive><patient></archive>"},
      {"patient inside a patient", "<archive>" + Patient("1", Doc("1") + Patient("2", Doc("2"))) + "</archive>"},
      {"patient without id", "<archive>" + std::string("<patient><masterData/></patient>") + "</archive>"},
  };
  for (const auto& c : cases) {
    CXMLArchivIntegrationFile x;
    EXPECT_FALSE(x.LoadXMLIntegrationFile(Write(c.bytes))) << c.why;
    EXPECT_FALSE(x.GetLastResult().empty()) << c.why;
    EXPECT_TRUE(x.GetXMLArchivPatients().empty()) << c.why;
  }
  CXMLArchivIntegrationFile empty;
  EXPECT_TRUE(empty.LoadXMLIntegrationFile(Write("<archive/>")));
  EXPECT_FALSE(empty.LoadXMLIntegrationFile((Root() / "missing.xml").string()));
}

TEST_F(IntegrationFileTest, AHundredThousandDocumentsReadAndOneRemoved) {
  std::string docs;
  for (int i = 0; i < 100000; ++i) docs += Doc(std::to_string(i));
  std::string file = Write("<archive>" + Patient("51001", docs) + "</archive>");
  CXMLArchivIntegrationFile x;
  ASSERT_TRUE(x.LoadXMLIntegrationFile(file));
  ASSERT_EQ(x.GetXMLArchivPatients()[0].documents.size(), 100000u);
  x.GetXMLArchivPatients()[0].documents[5].m_bDelete = true;
  ASSERT_TRUE(x.SaveXMLIntegrationFile(file));
  CXMLArchivIntegrationFile again;
  ASSERT_TRUE(again.LoadXMLIntegrationFile(file));
  EXPECT_EQ(again.GetXMLArchivPatients()[0].documents.size(), 99999u);
  EXPECT_EQ(again.GetXMLArchivPatients()[0].documents[5].documentID, "6");
}

}  // namespace
