// Program files of a root that run a simulator of the install: they keep
// working when the install moves, and say so when the simulator is gone.
#include "compat/ProgramScript.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>

#include "compat/Process.h"
#include "testkit/TestRoot.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ProgramScriptTest : public testkit::TestRoot {
 protected:
  void SetUp() override {
    TestRoot::SetUp();
    setenv("MOXREC_LOG", (Root() / "rec.log").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("MOXREC_LOG");
    TestRoot::TearDown();
  }
  // Runs a command line through the library's launcher; its exit code.
  int Run(const std::string& commandLine) {
    auto p = compat::Processes().Start(compat::ProcessStart{commandLine, {}});
    if (!p) return -1000;
    if (!(*p)->Wait(20s)) return -2000;
    return (*p)->ExitCode().value_or(-3000);
  }
};

TEST_F(ProgramScriptTest, TheProgramOfAMovedInstallIsFoundWhereTheLibraryNowIs) {
  // The root was made by an install that has since moved away.
  const fs::path oldInstall = Root() / "old-install";
  fs::create_directories(oldInstall);
  fs::copy_file(testkit::PluginPath("mox-recorder"), oldInstall / "mox-recorder");
  ASSERT_TRUE(compat::InstallProgramScript({"C:\\Programme\\Sim\\sim.exe", oldInstall / "mox-recorder", {}, {"first"}, {}}).ok());
  const fs::path script = Native("C:\\Programme\\Sim\\sim.exe");
  EXPECT_EQ(Run("C:\\Programme\\Sim\\sim.exe a"), 0);
  fs::remove_all(oldInstall);

  EXPECT_EQ(Run("C:\\Programme\\Sim\\sim.exe b"), 0);
  const std::string log = testkit::ReadFileBytes(Root() / "rec.log");
  EXPECT_NE(log.find("first\ta"), std::string::npos) << log;
  EXPECT_NE(log.find("first\tb"), std::string::npos) << log;

  // Started by anything else, it ends with 127 and runs nothing.
  EXPECT_EQ(Run("/usr/bin/env -u " + std::string(compat::kHostPluginDirVariable) + " " + script.string() + " c"), 127);
  EXPECT_EQ(testkit::ReadFileBytes(Root() / "rec.log").find("first\tc"), std::string::npos);
}

}  // namespace
