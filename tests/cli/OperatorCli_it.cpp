// The CLI as an operator meets it: every command's usage, roots that init
// never made, init made whole or not at all, and relative roots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "testkit/CliRun.h"
#include "testkit/TestRoot.h"

namespace fs = std::filesystem;

namespace {

// A port nobody listens on: the connection is refused at once.
constexpr const char* kUnreachable = "postgresql://mox@127.0.0.1:1/praxis";

class OperatorCli : public ::testing::Test {
 protected:
  testkit::CliResult Run(const std::string& args) { return testkit::RunCliIn(m_dir.path(), args); }
  const fs::path& Dir() const { return m_dir.path(); }

  // The command words, read from the command table as `--help` lists it.
  std::set<std::string> Commands() {
    const testkit::CliResult help = Run("--help");
    EXPECT_EQ(help.rc, 0) << help.err;
    std::istringstream in(help.out);
    std::set<std::string> names;
    bool listing = false;
    for (std::string line; std::getline(in, line);) {
      if (line == "commands:") listing = true;
      else if (line.empty()) listing = false;
      else if (listing && line.rfind("  ", 0) == 0) names.insert(line.substr(2, line.find(' ', 2) - 2));
    }
    return names;
  }

  static bool IsEmptyDir(const fs::path& dir) { return fs::is_directory(dir) && fs::is_empty(dir); }

 private:
  testkit::TempDir m_dir;
};

TEST_F(OperatorCli, EveryCommandShowsItsUsageAndRefusesARootInitNeverMade) {
  const std::set<std::string> names = Commands();
  ASSERT_TRUE(names.count("init") && names.count("db") && names.count("call")) << "command list not found in --help";

  // No root at all: neither --root nor $MOXFREMD_ROOT, a home without one.
  const fs::path home = Dir() / "home";
  fs::create_directories(home);
  const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  const char* oldRoot = std::getenv("MOXFREMD_ROOT");
  const std::string savedRoot = oldRoot ? oldRoot : "";
  setenv("HOME", home.c_str(), 1);
  unsetenv("MOXFREMD_ROOT");
  fs::create_directories(Dir() / "empty");

  for (const std::string& name : names) {
    for (const std::string& args : {"help " + name, name + " --help"}) {
      const testkit::CliResult r = Run(args);
      EXPECT_EQ(r.rc, 0) << args << ": " << r.err;
      EXPECT_EQ(r.out.rfind("usage: moxfremd " + name, 0), 0u) << args << ": " << r.out;
      // Each form names its subcommand and arguments: no "..." standing in for subcommands.
      std::istringstream lines(r.out);
      for (std::string line; std::getline(lines, line);) {
        if (line.rfind("usage: ", 0) != 0 && line.rfind("       moxfremd ", 0) != 0) continue;
        EXPECT_EQ(line.find("|..."), std::string::npos) << line;
        EXPECT_FALSE(line.size() >= 4 && line.compare(line.size() - 4, 4, " ...") == 0) << line;
      }
    }
    if (name == "init") continue;  // making the root is its job
    for (const std::string& args : {"--root missing " + name, "--root empty " + name, name}) {
      const testkit::CliResult r = Run(args);
      EXPECT_TRUE(r.rc == 1 || r.rc == 2) << args << ": rc " << r.rc;
      EXPECT_NE(r.err.find("moxfremd --root"), std::string::npos) << args << ": " << r.err;
      EXPECT_NE(r.err.find("init"), std::string::npos) << args << ": " << r.err;
    }
    EXPECT_FALSE(fs::exists(Dir() / "missing")) << name;
    EXPECT_TRUE(IsEmptyDir(Dir() / "empty")) << name;
    EXPECT_TRUE(IsEmptyDir(home)) << name;
  }
  setenv("HOME", oldHome.c_str(), 1);
  if (oldRoot) setenv("MOXFREMD_ROOT", savedRoot.c_str(), 1);
}

TEST_F(OperatorCli, HelpVersionAndMisplacedOptions) {
  const testkit::CliResult bare = Run("");
  EXPECT_EQ(bare.rc, 2);
  EXPECT_EQ(bare.out.rfind("usage: moxfremd", 0), 0u) << bare.out;
  EXPECT_NE(bare.out.find("exit codes"), std::string::npos) << bare.out;
  EXPECT_EQ(Run("help").rc, 0);
  const testkit::CliResult version = Run("--version");
  EXPECT_EQ(version.rc, 0);
  EXPECT_EQ(version.out.rfind("moxfremd ", 0), 0u) << version.out;

  const testkit::CliResult unknown = Run("help nosuch");
  EXPECT_EQ(unknown.rc, 2);
  EXPECT_NE(unknown.err.find("unknown command 'nosuch'"), std::string::npos) << unknown.err;

  ASSERT_EQ(Run("--root r init").rc, 0);
  const testkit::CliResult late = Run("--root r patients --root other");
  EXPECT_EQ(late.rc, 2);
  EXPECT_NE(late.err.find("--root is a global option: give it before the command"), std::string::npos) << late.err;
  EXPECT_FALSE(fs::exists(Dir() / "other"));
}

// 0 done, 1 failed or refused (a function's false too), 2 a wrong command line.
TEST_F(OperatorCli, ExitCodesFollowOneRule) {
  ASSERT_EQ(Run("--root r init").rc, 0);
  const struct {
    const char* args;
    int rc;
  } cases[] = {
      {"--root r call GetFremdProgPath 0", 1},  // prints false
      {"--root r plans", 0},
      {"--root r plans 1001", 0},
      {"--root r plans abc", 2},
      {"--root r call NoSuchExport", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.args).rc, c.rc) << c.args;
  EXPECT_EQ(Run("--root r call GetFremdProgPath 0").out, "false\n");
}

// The simulators a person starts by hand are reachable through the CLI of
// the install; every word after the name is the simulator's.
TEST_F(OperatorCli, SimRunsTheSimulatorsOfTheInstall) {
  ASSERT_EQ(Run("--root r init").rc, 0);
  const testkit::CliResult list = Run("--root r sim");
  EXPECT_EQ(list.rc, 0);
  for (const char* name : {"moxfremd-insurer", "mox-qm", "moxfremd-archive"})
    EXPECT_NE(list.out.find(std::string(name) + "\n"), std::string::npos) << name << " in " << list.out;
  EXPECT_EQ(list.out.find(".so"), std::string::npos) << list.out;

  const fs::path log = Dir() / "rec.log";
  setenv("MOXREC_LOG", log.c_str(), 1);
  setenv("MOXREC_EXIT", "3", 1);
  const testkit::CliResult ran = Run("--root r sim mox-recorder a --root --help 'b c'");
  unsetenv("MOXREC_LOG");
  unsetenv("MOXREC_EXIT");
  EXPECT_EQ(ran.rc, 3);  // the simulator's own exit code
  EXPECT_EQ(testkit::ReadFileBytes(log), "a\t--root\t--help\tb c\n");
  for (const char* bad : {"nosuch", "../mox-recorder", "libGrFinger.so"}) {
    const testkit::CliResult r = Run(std::string("--root r sim ") + bad);
    EXPECT_EQ(r.rc, 2) << bad;
    EXPECT_NE(r.err.find("no simulator"), std::string::npos) << r.err;
  }
}

TEST_F(OperatorCli, AFailedInitOfANewRootLeavesNothing) {
  const testkit::CliResult made = Run(std::string("--root new init --database '") + kUnreachable + "'");
  EXPECT_EQ(made.rc, 1);
  EXPECT_NE(made.err.find("practice database"), std::string::npos) << made.err;
  EXPECT_FALSE(fs::exists(Dir() / "new"));

  fs::create_directories(Dir() / "empty");
  EXPECT_EQ(Run(std::string("--root empty init --database '") + kUnreachable + "'").rc, 1);
  EXPECT_TRUE(IsEmptyDir(Dir() / "empty"));
}

// init on a root that has its practice database does not put it on another
// one: the workstation would show a new, empty practice instead of its own.
TEST_F(OperatorCli, InitKeepsTheDatabaseOfARoot) {
  ASSERT_EQ(Run("--root local init --database SQLite").rc, 0);  // a kind in any case
  const testkit::CliResult toPg = Run(std::string("--root local init --database '") + kUnreachable + "'");
  EXPECT_EQ(toPg.rc, 1);
  EXPECT_NE(toPg.err.find("the root already uses the practice database"), std::string::npos) << toPg.err;
  EXPECT_NE(toPg.err.find("db copy --to URL --switch"), std::string::npos) << toPg.err;
  EXPECT_FALSE(fs::exists(Dir() / "local" / "practice.url"));
  EXPECT_EQ(Run("--root local init --database sqlite").rc, 0);  // the same database again

  // A workstation on a shared PostgreSQL database (its server away just now).
  const fs::path shared = Dir() / "shared";
  fs::create_directories(shared / "drive_c" / "Windows");
  testkit::WriteFileBytes(shared / "practice.url", kUnreachable);
  const testkit::CliResult toSqlite = Run("--root shared init --database sqlite");
  EXPECT_EQ(toSqlite.rc, 1);
  EXPECT_NE(toSqlite.err.find("already uses the practice database postgresql://"), std::string::npos) << toSqlite.err;
  EXPECT_EQ(testkit::ReadFileBytes(shared / "practice.url"), kUnreachable);
  EXPECT_FALSE(fs::exists(shared / "practice.sqlite"));
}

// The simulators' program files hold the root: a relative one would point
// elsewhere once they run from their own folders or from another folder.
TEST_F(OperatorCli, ARelativeRootIsKeptAbsolute) {
  fs::create_directories(Dir() / "a" / "b");
  const testkit::CliResult init = testkit::RunCliIn(Dir() / "a", "--root b/../rel init --demo");
  ASSERT_EQ(init.rc, 0) << init.err;
  const fs::path root = Dir() / "a" / "rel";
  EXPECT_EQ(init.out, "root=" + root.string() + "\n");
  const testkit::CliResult call =
      testkit::RunCliIn(Dir() / "a" / "b", "--root ../rel call Pat2VDDSmedia 1001 MOXSIM_ROENTGEN");
  EXPECT_EQ(call.rc, 0) << call.err;
  EXPECT_EQ(call.out, "true\n");
}

}  // namespace
