// Taking documents over from the archive's integration file (HoleEintraegeXML,
// `archive take`) and pictures captured through VDDS-media (MMNeuaufnahme):
// a document whose archive entry cannot be written stays in the file.
#include <gtest/gtest.h>

#include "archive/ArchivSimRoot.h"

namespace {

using Lines = std::vector<std::string>;

class ArchivUebernahmeTest : public archivtest::ArchivSimRoot {
 protected:
  std::string IntegrationFile() const {
    return Native("C:\\Programme\\Kelto\\Arvelon\\Integration\\KTTREFFE.XML").string();
  }
  // The practice database refuses new archive entries naming this document.
  void RefuseEntriesOf(const std::string& document) {
    ASSERT_TRUE(dbDatabase.Connection()
                    ->ExecScript("CREATE TRIGGER refuse_" + document + " BEFORE INSERT ON archiv WHEN NEW.Referenz LIKE '%/" +
                                 document + "/1' BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;")
                    .ok());
  }
  Lines References() const {
    Lines refs;
    for (const auto& e : Entries()) refs.push_back(e.m_Referenz);
    return refs;
  }
};

// Another writer holds the practice database: nothing is stored, so nothing
// may leave the file.
TEST_F(ArchivUebernahmeTest, WithTheDatabaseBusyTheDocumentsStayInTheIntegrationFile) {
  ArchiveFilesItself(2);
  CMoxArchiv archiv(nullptr, false, true);
  {
    archivtest::BusyDatabase busy;
    EXPECT_FALSE(archiv.HoleEintraegeXML(IntegrationFile(), "1001", "51001", "", false));
  }
  EXPECT_NE(archiv.LastError().find("2 of 2 documents could not be stored"), std::string::npos) << archiv.LastError();
  EXPECT_TRUE(archiv.MMOIVector().empty());
  EXPECT_EQ(IntegrationDocuments(), (Lines{"1001", "1002"}));
  EXPECT_TRUE(Entries().empty());
  // Once the database is free the same take-over stores and removes them.
  EXPECT_TRUE(archiv.HoleEintraegeXML(IntegrationFile(), "1001", "51001", "", false)) << archiv.LastError();
  EXPECT_TRUE(IntegrationDocuments().empty());
  EXPECT_EQ(References(), (Lines{"1/1001/1", "1/1002/1"}));
}

TEST_F(ArchivUebernahmeTest, OnlyTheDocumentsStoredLeaveTheIntegrationFile) {
  ArchiveFilesItself(2);
  RefuseEntriesOf("1002");
  CMoxArchiv archiv(nullptr, false, true);
  ASSERT_TRUE(archiv.IsLoggedOn()) << archiv.LastError();
  EXPECT_FALSE(archiv.HoleEintraegeXML(IntegrationFile(), "1001", "51001", "", false));
  EXPECT_NE(archiv.LastError().find("1 of 2 documents could not be stored"), std::string::npos) << archiv.LastError();
  EXPECT_EQ(m_host.Lines(), Lines{"HaltE|Mox-Archiv|Fehler beim Speichern der Archivdaten!"});
  ASSERT_EQ(archiv.MMOIVector().size(), 1u);  // what was taken over
  EXPECT_EQ(archiv.MMOIVector()[0].m_Referenz, "1/1001/1");
  EXPECT_EQ(References(), Lines{"1/1001/1"});
  EXPECT_EQ(IntegrationDocuments(), Lines{"1002"});
}

TEST_F(ArchivUebernahmeTest, OnlyThePicturesStoredLeaveTheIntegrationFile) {
  ArchiveFilesItself(2);
  RefuseEntriesOf("1002");
  testkit::WriteFileBytes(Native("C:\\Programme\\VddsSim\\vddsmedia.ini"),
                          "[Answer]\r\nDelayMs=20\r\nPictures=2\r\nErrorLevel=0\r\nMmoIds=00001/1001/1,00001/1002/1\r\n");
  CMoxArchiv archiv(nullptr, true, true);
  ASSERT_TRUE(archiv.MMNeuaufnahme(m_pat));
  EXPECT_EQ(References(), Lines{"00001/1001/1"});
  EXPECT_EQ(IntegrationDocuments(), Lines{"1002"});
  EXPECT_EQ(m_host.Lines(), Lines{"HaltE|Mox-Archiv|Fehler beim Speichern der Archivdaten!"});
}

}  // namespace
