// The practice commands through the CLI in separate processes: export/import
// round trip between two roots, the patient list, and database-held files
// seen from another process.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "host/Workstation.h"
#include "host/dbfiles/DBFiles.h"
#include "host/records/ZPat.h"
#include "host/records/KtDatabase.h"
#include "store/PracticeStore.h"
#include "testkit/CliRun.h"
#include "testkit/TestRoot.h"

namespace {

using CliRun = testkit::CliResult;

class PracticeCli : public testkit::TestRoot {
 protected:
  CliRun Cli(const std::string& args, const std::filesystem::path& root) { return testkit::RunCli(root, args); }
  CliRun Cli(const std::string& args) { return Cli(args, Root()); }
};

TEST_F(PracticeCli, ExportImportExportBetweenRootsIsIdentical) {
  ASSERT_EQ(Cli("init --demo").rc, 0);
  testkit::TempDir other;
  ASSERT_EQ(Cli("init", other.path()).rc, 0);
  auto a = Root() / "a.json", b = Root() / "b.json";
  ASSERT_EQ(Cli("export '" + a.string() + "'").rc, 0);
  CliRun imp = Cli("import '" + a.string() + "'", other.path());
  ASSERT_EQ(imp.rc, 0) << imp.err;
  ASSERT_EQ(Cli("export '" + b.string() + "'", other.path()).rc, 0);
  EXPECT_EQ(testkit::ReadFileBytes(a), testkit::ReadFileBytes(b));

  // A broken file is refused with its record and field, and stores nothing.
  testkit::WriteFileBytes(Root() / "bad.json", R"({"format":"moxfremd-practice","version":1,"records":{"CZPat":[{"PatNr":"1001","Info":"x"},{"PatNr":"1002","AdrNr":7}]}})");
  CliRun bad = Cli("import '" + (Root() / "bad.json").string() + "'", other.path());
  EXPECT_EQ(bad.rc, 1);
  EXPECT_NE(bad.err.find("CZPat record 2"), std::string::npos) << bad.err;
  EXPECT_NE(bad.err.find("\"AdrNr\""), std::string::npos) << bad.err;
  ASSERT_EQ(Cli("export '" + b.string() + "' --force", other.path()).rc, 0);
  EXPECT_EQ(testkit::ReadFileBytes(a), testkit::ReadFileBytes(b));
}

// An option-looking word is never a file, and an existing file is replaced
// only when asked: a mistyped option must not write or read patient data.
TEST_F(PracticeCli, ExportAndImportTakeNoOptionAsAFileAndKeepExistingFiles) {
  ASSERT_EQ(Cli("init --demo").rc, 0);
  const auto cwdHelp = std::filesystem::current_path() / "--help";
  CliRun help = Cli("export --help");
  EXPECT_EQ(help.rc, 0) << help.err;
  EXPECT_EQ(help.out.rfind("usage: moxfremd export FILE.json", 0), 0u) << help.out;
  EXPECT_FALSE(std::filesystem::exists(cwdHelp));
  help = Cli("import --help");
  EXPECT_EQ(help.rc, 0) << help.err;
  EXPECT_EQ(help.out.rfind("usage: moxfremd import FILE.json", 0), 0u) << help.out;
  for (const char* word : {"-x", "--forse"}) {
    CliRun r = Cli(std::string("export ") + word);
    EXPECT_EQ(r.rc, 2) << word;
    EXPECT_NE(r.err.find(std::string("unknown option ") + word), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / word)) << word;
    EXPECT_EQ(Cli(std::string("import ") + word).rc, 2) << word;
  }

  const auto file = Root() / "praxis.json";
  testkit::WriteFileBytes(file, "kept");
  CliRun refused = Cli("export '" + file.string() + "'");
  EXPECT_EQ(refused.rc, 1);
  EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
  EXPECT_EQ(testkit::ReadFileBytes(file), "kept");

  CliRun forced = Cli("export --force '" + file.string() + "'");
  ASSERT_EQ(forced.rc, 0) << forced.err;
  const auto doc = nlohmann::json::parse(testkit::ReadFileBytes(file));
  std::size_t records = 0;
  for (const auto& [cls, list] : doc["records"].items()) records += list.size();
  EXPECT_GT(records, 0u);
  EXPECT_EQ(forced.out, "exported=" + std::to_string(records) + "\n");
}

// Demo records loaded again would reset the practice's own changes.
TEST_F(PracticeCli, DemoDataGoOnlyIntoAPracticeWithoutPatients) {
  ASSERT_EQ(Cli("init --demo").rc, 0);
  testkit::WriteFileBytes(Root() / "change.json",
                          R"({"format":"moxfremd-practice","version":1,"records":{"CZPat":[{"PatNr":"1001","Info":"changed"}]}})");
  ASSERT_EQ(Cli("import '" + (Root() / "change.json").string() + "'").rc, 0);
  const auto before = Root() / "before.json", after = Root() / "after.json";
  ASSERT_EQ(Cli("export '" + before.string() + "'").rc, 0);

  CliRun again = Cli("init --demo");
  EXPECT_EQ(again.rc, 1);
  EXPECT_NE(again.err.find("demo data go only into an empty practice"), std::string::npos) << again.err;
  ASSERT_EQ(Cli("export '" + after.string() + "'").rc, 0);
  EXPECT_EQ(testkit::ReadFileBytes(before), testkit::ReadFileBytes(after));
  EXPECT_EQ(Cli("init").rc, 0);  // setting the workstation up again stays possible
}

TEST_F(PracticeCli, PatientsListNumberNameAndBirthDate) {
  ASSERT_EQ(Cli("init --demo").rc, 0);
  CliRun r = Cli("patients");
  ASSERT_EQ(r.rc, 0) << r.out;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "1001\tM\xC3\xBCller, Hans\t19580412");
  size_t lines = 0;
  for (char c : r.out) lines += c == '\n';
  EXPECT_GE(lines, 30u);
}

TEST_F(PracticeCli, FilesStoredByOneProcessAreSeenByAnother) {
  ASSERT_EQ(Cli("init").rc, 0);
  // This process stores through the library ...
  ASSERT_TRUE(host::OpenPracticeDatabase().ok());
  ASSERT_TRUE(SaveTextFileDB("C:\\Mox\\Data\\Briefe\\Gru\xDF.txt", "Hallo\r\n"));
  host::ClosePracticeDatabase();
  // ... the CLI lists and reads it, puts another, and deletes.
  CliRun list = Cli("files list 'C:\\Mox\\Data\\briefe'");
  ASSERT_EQ(list.rc, 0) << list.err;
  // Record text in line output has its backslashes escaped.
  EXPECT_NE(list.out.find("C:\\\\Mox\\\\Data\\\\Briefe\\\\Gru\xC3\x9F.txt\t7\t"), std::string::npos) << list.out;
  auto out = Root() / "out.txt";
  ASSERT_EQ(Cli("files get 'c:\\mox\\data\\BRIEFE\\GRU\xC3\x9F.TXT' '" + out.string() + "'").rc, 0);
  EXPECT_EQ(testkit::ReadFileBytes(out), "Hallo\r\n");
  ASSERT_EQ(Cli("files put '" + out.string() + "' 'C:\\Mox\\Data\\Kopie.txt'").rc, 0);
  ASSERT_EQ(Cli("files delete 'C:\\Mox\\Data\\Briefe\\Gru\xC3\x9F.txt'").rc, 0);
  EXPECT_EQ(Cli("files get 'C:\\Mox\\Data\\..\\Temp\\x' '" + out.string() + "'").rc, 1);
  EXPECT_EQ(Cli("files get 'C:\\Mox\\Temp\\x' '" + out.string() + "'").rc, 2);

  ASSERT_TRUE(host::OpenPracticeDatabase().ok());
  EXPECT_FALSE(FileExistsDB("C:\\Mox\\Data\\Briefe\\Gru\xDF.txt"));
  std::string back;
  EXPECT_TRUE(LoadTextFileDB("C:\\Mox\\Data\\Kopie.txt", back));
  EXPECT_EQ(back, "Hallo\r\n");
  host::ClosePracticeDatabase();
}

// Record text cannot forge lines or fields of the line output; a stored
// file name must be one a Windows workstation sharing the store can hold.
TEST_F(PracticeCli, RecordTextIsEscapedAndStoredNamesAreWindowsNames) {
  ASSERT_EQ(Cli("init").rc, 0);
  ASSERT_TRUE(host::OpenPracticeDatabase().ok());
  CZPatAdr p;
  p.m_PatNr = "1";
  p.m_AdrNr = "A1";
  p.m_Name = "Berg\n2\tForged, Eve\t19000101\r";
  p.m_GebDatum = "19700101";
  ASSERT_EQ(p.Write(), kKtOk);
  host::ClosePracticeDatabase();
  CliRun r = Cli("patients");
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "1\tBerg\\n2\\tForged, Eve\\t19000101\\r\t19700101\n");

  testkit::WriteFileBytes(Root() / "in.txt", "x");
  const std::string in = "'" + (Root() / "in.txt").string() + "' ";
  const std::string refused[] = {"'C:\\Mox\\Data\\a:b.txt'", "'C:\\Mox\\Data\\x\\D:\\a.txt'",
                                 "\"$(printf 'C:\\\\Mox\\\\Data\\\\a\\tb.txt')\"", "'C:\\Mox\\Data\\a?.txt'",
                                 "'C:\\Mox\\Data\\" + std::string(256, 'n') + "'", "'C:\\Mox\\Data\\con.txt'",
                                 "'C:\\Mox\\Data\\" + std::string(200, 'n') + "\\" + std::string(60, 'n') + "'",
                                 "'C:\\Mox\\Data\\dot.'"};
  for (const auto& path : refused) {
    SCOPED_TRACE(path);
    CliRun put = Cli("files put " + in + path);
    EXPECT_EQ(put.rc, 1);
    EXPECT_NE(put.err.find("not a Windows file name"), std::string::npos) << put.err;
  }
  EXPECT_EQ(Cli("files list").out, "");
  EXPECT_EQ(Cli("files put " + in + "'C:\\Mox\\Data\\" + std::string(200, 'n') + "\\ok.txt'").rc, 0);
}

TEST_F(PracticeCli, AWriterKeptWaitingByAnotherProcessEndsWithAMessage) {
  ASSERT_EQ(Cli("init").rc, 0);
  ASSERT_TRUE(SetMoxMachineParameter("DbWriterWaitMs", "300").ok());
  const std::string json = "'" + (Root() / "one.json").string() + "'";
  testkit::WriteFileBytes(Root() / "one.json", R"({"format":"moxfremd-practice","version":1,"records":{"CZPat":[{"PatNr":"1001"}]}})");
  CliRun r;
  {
    // This process holds the write lock, as a long import does ...
    auto holder = store::OpenSqlite(store::PracticeDatabasePath(), store::OpenMode::ReadWrite);
    ASSERT_TRUE(holder.ok()) << holder.error().message;
    store::Transaction held(**holder);
    ASSERT_TRUE(held.Begin().ok());
    // ... so the CLI's import gives up after its 300 ms, naming the database.
    r = testkit::RunCli(Root(), "import " + json, std::chrono::seconds(60));
  }
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find(store::PracticeDatabasePath().string() + " is busy"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("300 ms"), std::string::npos) << r.err;
  // Once the lock is free the same import goes through.
  CliRun again = Cli("import " + json);
  EXPECT_EQ(again.rc, 0) << again.err;
  EXPECT_EQ(again.out, "imported=1\n");
}

}  // namespace
