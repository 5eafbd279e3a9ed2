// --dialog FILE end to end: the built CLI hands a demo patient to the
// simulated imaging program, which never sets READY, so only the script can
// end the wait dialog. Without a script the CLI would wait for ever.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "testkit/TestRoot.h"

namespace {

struct CliRun {
  int rc = -1;
  std::string out;
  std::string err;
};

class DialogScriptCli : public testkit::TestRoot {
 protected:
  void SetUp() override {
    TestRoot::SetUp();
    ASSERT_EQ(Cli("init --demo").rc, 0);
    // The simulated program reads its answer from here: done at once, no READY.
    testkit::WriteFileBytes(Root() / "drive_c/Programme/VddsSim/vddsmedia.ini",
                            "[Answer]\r\nDelayMs=0\r\nReady=0\r\nPictures=2\r\n");
  }
  CliRun Cli(const std::string& args) {
    auto errFile = Root() / "stderr.txt";
    std::string cmd = testkit::CliPath().string() + " --root '" + Root().string() + "' " + args +
                      " 2>'" + errFile.string() + "'";
    CliRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    int st = pclose(p);
    r.rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.err = testkit::ReadFileBytes(errFile);
    return r;
  }
  std::string Script(const std::string& text) {
    auto file = Root() / "script.txt";
    testkit::WriteFileBytes(file, text);
    return "--dialog '" + file.string() + "' ";
  }
  std::string SimLog() { return testkit::ReadFileBytes(Root() / "drive_c/Programme/VddsSim/vddsmedia.log"); }
};

TEST_F(DialogScriptCli, ScriptEndsTheWaitDialogOfAHandOff) {
  CliRun r = Cli(Script("# the program never answers\nwait 1500\npress OnExit\n") + "call Pat2VDDSmedia 1001 MOXSIM_ROENTGEN");
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "false\n");
  EXPECT_EQ(r.err, "");  // ended by the user: no message box, no script error
  // The program really got the patient before the user gave up.
  EXPECT_NE(SimLog().find("  PATID=1001\n"), std::string::npos) << SimLog();
  EXPECT_NE(SimLog().find("  SEX=M\n"), std::string::npos) << SimLog();  // the demo's record field reads as a letter
  EXPECT_NE(SimLog().find("answer: ERRORLEVEL=0 READY=0"), std::string::npos) << SimLog();
}

TEST_F(DialogScriptCli, ScriptEndsTheArchiveWaitWithoutPictures) {
  CliRun r = Cli(Script("wait 1000\npress OnExit\n") + "vddsmedia take 1001 --select");
  EXPECT_EQ(r.rc, 0) << r.err;
  // Pictures were written, but a wait ended by the user reads no answer.
  EXPECT_EQ(r.out, "0\n");
  EXPECT_NE(SimLog().find("  DATE=SELECT"), std::string::npos) << SimLog();
}

TEST_F(DialogScriptCli, AFailingScriptStepIsReportedAndCancelsTheDialog) {
  CliRun r = Cli(Script("wait 100\npress OnNope\n") + "call Pat2VDDSmedia 1001 MOXSIM_ROENTGEN");
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out, "false\n");
  EXPECT_NE(r.err.find("dialog script line 2: dialog diaWarten has no handler 'OnNope'"), std::string::npos) << r.err;
}

}  // namespace
