// A demo root with the simulated archive program (calls.log records every
// call it gets), the practice database open and the demo patient 1001
// (archive patient number 51001) read.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/HostServices.h"
#include "host/Workstation.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZAdr.h"
#include "host/records/ZArchiv.h"
#include "host/records/ZPat.h"
#include "moxfremd/MoxArchiv.h"
#include "store/PracticeStore.h"
#include "store/Sql.h"
#include "testkit/CliRun.h"
#include "testkit/RecordingHost.h"
#include "testkit/TestRoot.h"

namespace archivtest {

namespace fs = std::filesystem;

// While it lives, another connection holds the practice database's write
// lock, and this process's writes give up after a writer wait of 300 ms
// (the database is opened again with that setting).
class BusyDatabase {
 public:
  BusyDatabase() {
    host::ClosePracticeDatabase();
    EXPECT_TRUE(SetMoxMachineParameter("DbWriterWaitMs", "300").ok());
    EXPECT_TRUE(host::OpenPracticeDatabase().ok());
    auto holder = store::OpenSqlite(store::PracticeDatabasePath(), store::OpenMode::ReadWrite);
    EXPECT_TRUE(holder.ok()) << holder.error().message;
    if (!holder.ok()) return;
    m_holder = std::move(*holder);
    m_held = std::make_unique<store::Transaction>(*m_holder);
    EXPECT_TRUE(m_held->Begin().ok());
  }

 private:
  std::unique_ptr<store::Connection> m_holder;
  std::unique_ptr<store::Transaction> m_held;  // rolled back first
};

// While it lives, no archive entry (table archiv) can be stored; the rest
// of the practice database, the audit journal included, stays writable.
class RefusedArchiveEntries {
 public:
  RefusedArchiveEntries() { Run("CREATE TRIGGER refuse_archiv BEFORE INSERT ON archiv BEGIN SELECT RAISE(ABORT, 'disk full'); END"); }
  ~RefusedArchiveEntries() { Run("DROP TRIGGER refuse_archiv"); }
  RefusedArchiveEntries(const RefusedArchiveEntries&) = delete;
  RefusedArchiveEntries& operator=(const RefusedArchiveEntries&) = delete;

 private:
  static void Run(const char* sql) {
    auto db = store::OpenSqlite(store::PracticeDatabasePath(), store::OpenMode::ReadWrite);
    ASSERT_TRUE(db.ok()) << db.error().message;
    ASSERT_TRUE((*db)->ExecScript(sql).ok());
  }
};

class ArchivSimRoot : public testkit::TestRoot {
 protected:
  void SetUp() override {
    TestRoot::SetUp();
    auto init = testkit::RunCli(Root(), "init --demo");
    ASSERT_EQ(init.rc, 0) << init.err;
    std::ofstream(Root() / "drive_c/Mox/Workstation.ini", std::ios::app) << "[Workstation]\r\nArchivPollMs=10\r\n";
    auto st = host::OpenPracticeDatabase();
    ASSERT_TRUE(st.ok()) << st.error().message;
    ASSERT_EQ(m_pat.GetByPatNr("1001"), kKtOk);
  }
  void TearDown() override {
    host::ClosePracticeDatabase();
    TestRoot::TearDown();
  }
  fs::path Folder() const { return Native("C:\\Programme\\Kelto\\Arvelon"); }
  std::vector<std::string> Calls() const {
    std::ifstream in(Folder() / "calls.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  bool Called(const std::string& line) const {
    auto c = Calls();
    return std::find(c.begin(), c.end(), line) != c.end();
  }
  void SetGender(const std::string& g) {
    CZAdr adr;
    adr.ClearAll();
    adr.m_AdrNr = m_pat.m_AdrNr;
    ASSERT_EQ(adr.GetByK1(), kKtOk);
    adr.m_Geschlecht = g;
    ASSERT_EQ(adr.Rewrite(), kKtOk);
  }

  // The archive files a document of its own for the demo patient (51001).
  void ArchiveFilesItself(int count) {
    testkit::WriteFileBytes(Root() / "scan.jpg", "scan");
    std::string sim = testkit::PluginPath("moxfremd-archive").string();
    for (int i = 0; i < count; ++i) {
      std::string cmd = "'" + sim + "' --root '" + Root().string() + "' --add-document 51001 '" +
                        (Root() / "scan.jpg").string() + "' >/dev/null";
      ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
  }
  std::vector<std::string> IntegrationDocuments() const {
    CXMLArchivIntegrationFile xml;
    EXPECT_TRUE(xml.LoadXMLIntegrationFile(Native("C:\\Programme\\Kelto\\Arvelon\\Integration\\KTTREFFE.XML").string()));
    std::vector<std::string> ids;
    for (const auto& p : xml.GetXMLArchivPatients())
      for (const auto& d : p.documents) ids.push_back(d.documentID);
    return ids;
  }
  std::vector<CZArchiv> Entries() const {
    CZArchiv e;
    e.ClearAll();
    e.m_PatNr = "1001";
    std::vector<CZArchiv> out;
    for (int st = e.GetByK1(kKtLeading); st == kKtOk; st = e.Next()) out.push_back(e);
    return out;
  }
  // Rewrites the simulator's settings: `extra` lines, then the demo's (the
  // first line of a key counts).
  void SimSettings(const std::string& extra) {
    testkit::WriteFileBytes(Folder() / "arvelon.ini",
                            "[sim]\r\n" + extra +
                                "ProductVersion=5.10.0\r\nArchiveId=1\r\nSelectionPolls=1\r\nSelectionCount=-1\r\n"
                                "CapturePolls=1\r\nWebViewer=1\r\n");
  }
  void ClearCalls() const { fs::remove(Folder() / "calls.log"); }
  std::string VddsLog() const { return testkit::ReadFileBytes(Native("C:\\Programme\\VddsSim\\vddsmedia.log")); }

  testkit::RecordingHost m_host;
  CZPat m_pat;
};

}  // namespace archivtest
