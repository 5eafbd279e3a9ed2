// --dialog FILE and --timeout end to end: the built CLI hands a demo patient
// to the simulated imaging program, which never sets READY, so only the
// script or the time limit can end the wait dialog. Without either the CLI
// would wait for ever.
#include <gtest/gtest.h>

#include <chrono>

#include "testkit/DemoRootCli.h"

namespace {

using testkit::CliResult;

class DialogScriptCli : public testkit::DemoRootCli {
 protected:
  void SetUp() override {
    DemoRootCli::SetUp();
    if (HasFatalFailure()) return;
    // The simulated program reads its answer from here: done at once, no READY.
    testkit::WriteFileBytes(Root() / "drive_c/Programme/VddsSim/vddsmedia.ini",
                            "[Answer]\r\nDelayMs=0\r\nReady=0\r\nPictures=2\r\n");
  }
  std::string Script(const std::string& text) {
    auto file = Root() / "script.txt";
    testkit::WriteFileBytes(file, text);
    return "--dialog '" + file.string() + "' ";
  }
  std::string SimLog() { return testkit::ReadFileBytes(Root() / "drive_c/Programme/VddsSim/vddsmedia.log"); }
};

TEST_F(DialogScriptCli, ScriptEndsTheWaitDialogOfAHandOff) {
  CliResult r = Cli(Script("# the program never answers\nwait 1500\npress OnExit\n") + "call Pat2VDDSmedia 1001 MOXSIM_ROENTGEN");
  EXPECT_EQ(r.rc, 1) << r.err;  // the function's false
  EXPECT_EQ(r.out, "false\n");
  EXPECT_EQ(r.err, "");  // ended by the user: no message box, no script error
  // The program really got the patient before the user gave up.
  EXPECT_NE(SimLog().find("  PATID=1001\n"), std::string::npos) << SimLog();
  EXPECT_NE(SimLog().find("  SEX=M\n"), std::string::npos) << SimLog();  // the demo's record field reads as a letter
  EXPECT_NE(SimLog().find("answer: ERRORLEVEL=0 READY=0"), std::string::npos) << SimLog();
}

TEST_F(DialogScriptCli, ScriptEndsTheArchiveWaitWithoutPictures) {
  CliResult r = Cli(Script("wait 1000\npress OnExit\n") + "vddsmedia take 1001 --select");
  EXPECT_EQ(r.rc, 0) << r.err;
  // Pictures were written, but a wait ended by the user reads no answer.
  EXPECT_EQ(r.out, "0\n");
  EXPECT_NE(SimLog().find("  DATE=SELECT"), std::string::npos) << SimLog();
}

TEST_F(DialogScriptCli, AFailingScriptStepIsReportedAndCancelsTheDialog) {
  CliResult r = Cli(Script("wait 100\npress OnNope\n") + "call Pat2VDDSmedia 1001 MOXSIM_ROENTGEN");
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out, "false\n");
  EXPECT_NE(r.err.find("dialog script line 2: dialog diaWarten has no handler 'OnNope'"), std::string::npos) << r.err;
}

// Nobody there to press cancel: the time limit ends each wait as the user's
// cancel does, with the same output and the same (no) messages.
TEST_F(DialogScriptCli, TimeoutEndsTheWaitAsTheUsersCancelWould) {
  const std::pair<const char*, const char*> cases[] = {
      {"call Pat2VDDSmedia 1001 MOXSIM_ROENTGEN", "false\n"},
      {"vddsmedia take 1001 --select", "0\n"},  // no pictures read
  };
  for (const auto& [command, output] : cases) {
    SCOPED_TRACE(command);
    CliResult cancelled = Cli(Script("wait 300\npress OnExit\n") + command);
    const auto start = std::chrono::steady_clock::now();
    CliResult timedOut = Cli(std::string("--timeout 1 ") + command);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(timedOut.timedOut) << "--timeout 1 did not end the wait";
    EXPECT_GE(took, std::chrono::seconds(1));  // the wait ran its full time first
    EXPECT_EQ(timedOut.out, output);
    EXPECT_EQ(timedOut.out, cancelled.out);
    EXPECT_EQ(timedOut.rc, cancelled.rc);
    EXPECT_EQ(timedOut.err, cancelled.err);
  }
}

}  // namespace
