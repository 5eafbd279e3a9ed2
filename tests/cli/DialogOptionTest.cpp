#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "testkit/TestRoot.h"

namespace {

class DialogOptionTest : public testkit::TestRoot {
 protected:
  // Runs the CLI with a command line and returns its exit status; stderr in `err`.
  int Run(const std::string& args, std::string& err) {
    auto errFile = Root() / "stderr.txt";
    std::string cmd = testkit::CliPath().string() + " --root '" + Root().string() + "' " + args +
                      " >/dev/null 2>'" + errFile.string() + "'";
    int status = std::system(cmd.c_str());
    err = testkit::ReadFileBytes(errFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(DialogOptionTest, BadScriptLineIsAUsageErrorNamingTheLine) {
  testkit::WriteFileBytes(Root() / "script.txt", "set txtName Müller\nselect gridDocs first\n");
  std::string err;
  EXPECT_EQ(Run("--dialog '" + (Root() / "script.txt").string() + "' call", err), 2);
  EXPECT_NE(err.find("line 2: 'select' needs NAME ROW"), std::string::npos) << err;

  EXPECT_EQ(Run("--dialog '" + (Root() / "missing.txt").string() + "' call", err), 2);
  EXPECT_NE(err.find("cannot read"), std::string::npos) << err;
}

}  // namespace
