// Taking documents over from the archive's integration file (HoleEintraegeXML,
// `archive take`) and pictures captured through VDDS-media (MMNeuaufnahme):
// a document whose archive entry cannot be written stays in the file.
#include <gtest/gtest.h>

#include "archive/ArchivSimRoot.h"
#include "host/Workstation.h"
#include "store/PracticeStore.h"
#include "store/Sql.h"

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
  ASSERT_TRUE(SetMoxMachineParameter("DbWriterWaitMs", "300").ok());
  testkit::CliResult busy;
  {
    auto holder = store::OpenSqlite(store::PracticeDatabasePath(), store::OpenMode::ReadWrite);
    ASSERT_TRUE(holder.ok()) << holder.error().message;
    store::Transaction held(**holder);
    ASSERT_TRUE(held.Begin().ok());
    busy = testkit::RunCli(Root(), "archive take 1001");
  }
  EXPECT_EQ(busy.rc, 1);
  EXPECT_EQ(busy.out, "");
  EXPECT_NE(busy.err.find("HaltE|Mox-Archiv|Fehler beim Speichern der Archivdaten!"), std::string::npos) << busy.err;
  EXPECT_NE(busy.err.find("2 of 2 documents could not be stored"), std::string::npos) << busy.err;
  EXPECT_EQ(IntegrationDocuments(), (Lines{"1001", "1002"}));
  EXPECT_TRUE(Entries().empty());
  // Once the database is free the same take-over stores and removes them.
  auto again = testkit::RunCli(Root(), "archive take 1001");
  EXPECT_EQ(again.rc, 0) << again.err;
  EXPECT_EQ(again.out, "1/1001/1\t\t24\tEingang\n1/1002/1\t\t24\tEingang\n");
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
