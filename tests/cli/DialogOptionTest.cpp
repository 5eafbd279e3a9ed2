#include <gtest/gtest.h>

#include "testkit/CliRun.h"
#include "testkit/TestRoot.h"

namespace {

class DialogOptionTest : public testkit::TestRoot {};

TEST_F(DialogOptionTest, BadScriptLineIsAUsageErrorNamingTheLine) {
  testkit::WriteFileBytes(Root() / "script.txt", "set txtName Müller\nselect gridDocs first\n");
  auto r = testkit::RunCli(Root(), "--dialog '" + (Root() / "script.txt").string() + "' call");
  EXPECT_EQ(r.rc, 2);
  EXPECT_NE(r.err.find("line 2: 'select' needs NAME ROW"), std::string::npos) << r.err;

  r = testkit::RunCli(Root(), "--dialog '" + (Root() / "missing.txt").string() + "' call");
  EXPECT_EQ(r.rc, 2);
  EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
}

TEST_F(DialogOptionTest, TimeoutTakesWholePositiveSecondsOnly) {
  for (const char* value : {"0", "-5", "abc", "1.5", "10s", "''", "86401"}) {
    auto r = testkit::RunCli(Root(), std::string("--timeout ") + value + " paths");
    EXPECT_EQ(r.rc, 2) << value;
    EXPECT_EQ(r.out, "") << value;  // the command did not run
    EXPECT_NE(r.err.find("--timeout expects whole seconds from 1 to 86400"), std::string::npos) << value << ": " << r.err;
  }
  auto r = testkit::RunCli(Root(), "--timeout");
  EXPECT_EQ(r.rc, 2);
  EXPECT_NE(r.err.find("--timeout needs a value"), std::string::npos) << r.err;
  r = testkit::RunCli(Root(), "--timeout 86400 paths");
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("log="), std::string::npos);
}

}  // namespace
