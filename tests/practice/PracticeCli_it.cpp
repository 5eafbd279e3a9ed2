// The practice commands through the CLI in separate processes: export/import
// round trip between two roots, the patient list, and database-held files
// seen from another process.
#include <gtest/gtest.h>

#include <cstdio>

#include "host/dbfiles/DBFiles.h"
#include "host/records/KtDatabase.h"
#include "testkit/TestRoot.h"

namespace {

struct CliRun {
  int rc;
  std::string out;
};

class PracticeCli : public testkit::TestRoot {
 protected:
  CliRun Cli(const std::string& args, const std::filesystem::path& root) {
    std::string cmd = testkit::CliPath().string() + " --root '" + root.string() + "' " + args + " 2>&1";
    CliRun r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    int st = pclose(p);
    r.rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
  }
  CliRun Cli(const std::string& args) { return Cli(args, Root()); }
};

TEST_F(PracticeCli, ExportImportExportBetweenRootsIsIdentical) {
  ASSERT_EQ(Cli("init --demo").rc, 0);
  testkit::TempDir other;
  ASSERT_EQ(Cli("init", other.path()).rc, 0);
  auto a = Root() / "a.json", b = Root() / "b.json";
  ASSERT_EQ(Cli("export '" + a.string() + "'").rc, 0);
  CliRun imp = Cli("import '" + a.string() + "'", other.path());
  ASSERT_EQ(imp.rc, 0) << imp.out;
  ASSERT_EQ(Cli("export '" + b.string() + "'", other.path()).rc, 0);
  EXPECT_EQ(testkit::ReadFileBytes(a), testkit::ReadFileBytes(b));

  // A broken file is refused with its record and field, and stores nothing.
  testkit::WriteFileBytes(Root() / "bad.json", R"({"format":"moxfremd-practice","version":1,"records":{"CZPat":[{"PatNr":"1001","Info":"x"},{"PatNr":"1002","AdrNr":7}]}})");
  CliRun bad = Cli("import '" + (Root() / "bad.json").string() + "'", other.path());
  EXPECT_EQ(bad.rc, 1);
  EXPECT_NE(bad.out.find("CZPat record 2"), std::string::npos) << bad.out;
  EXPECT_NE(bad.out.find("\"AdrNr\""), std::string::npos) << bad.out;
  ASSERT_EQ(Cli("export '" + b.string() + "'", other.path()).rc, 0);
  EXPECT_EQ(testkit::ReadFileBytes(a), testkit::ReadFileBytes(b));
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
  ASSERT_EQ(list.rc, 0) << list.out;
  EXPECT_NE(list.out.find("C:\\Mox\\Data\\Briefe\\Gru\xC3\x9F.txt\t7\t"), std::string::npos) << list.out;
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

}  // namespace
