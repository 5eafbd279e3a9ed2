// The EBZ dialogs through the CLI on a demo root, each in its own process:
// the plan lock seen by a second process, and bad input refused before
// anything is locked or written.
#include <gtest/gtest.h>

#include <fstream>

#include "host/records/KtDatabase.h"
#include "moxfremd/EplanAntrag.h"
#include "testkit/DemoRootCli.h"

namespace {

class EbzDialogsCli : public testkit::DemoRootCli {
 protected:
  // Runs before every test; ASSERT_EQ stops the test if the workstation's Benutzer entry cannot be
  // written, so no dialog runs on a root without it.
  void SetUp() override {
    DemoRootCli::SetUp();
    ASSERT_EQ(Cli("ini set 'C:\\Mox\\Workstation.ini' Workstation Benutzer marti").rc, 0);
  }
  // A dialog script file in the root; its path quoted for the shell.
  std::string ScriptFile(const std::string& name, const std::string& text) {
    const auto path = Root() / name;
    // The temporary stream is flushed and closed at the end of this statement, so the script is
    // complete before the CLI reads it.
    std::ofstream(path) << text;
    // Single quotes keep the shell from reading the backslashes of the path.
    return "'" + path.string() + "'";
  }
  bool Locked(const std::string& pat, const std::string& plan) {
    // The database is opened here in the test process, not in a CLI run, so a lock seen here was
    // left by another process; GetPlanKey turns the given numbers into the stored key form.
    EXPECT_TRUE(host::OpenPracticeDatabase().ok());
    const auto [p, l] = CEplanAntrag::GetPlanKey(pat, plan);
    const bool locked = CEplanAntrag::HasEBZLock(p, l);
    host::ClosePracticeDatabase();
    return locked;
  }
};

TEST_F(EbzDialogsCli, ASecondProcessSeesTheLockUntilCtrlUClearsIt) {
  const std::string k1 = ScriptFile("k1.dlg", "check EBZ_K1\n");
  auto first = Cli("--dialog " + k1 + " ebz choose 1001 1");
  ASSERT_EQ(first.rc, 0) << first.err;
  // The first run takes the lock and keeps it after it exits, which the Locked check below sees.
  EXPECT_EQ(first.out, "option=1\nsigner-type=1\nsigner-id=Z01\nresult=1\n");
  EXPECT_TRUE(Locked("1001", "1"));

  auto second = Cli("--dialog " + k1 + " ebz choose 1001 1");
  EXPECT_EQ(second.rc, 0);
  // The second run still exits 0 but chooses nothing: it reports option 0 and says the procedure
  // is already running.
  EXPECT_NE(second.out.find("option=0\n"), std::string::npos) << second.out;
  EXPECT_NE(second.err.find("Der EBZ-Vorgang l\xC3\xA4uft bereits."), std::string::npos) << second.err;

  // --answers yes confirms the question raised after Ctrl+U; the script then checks EBZ_K9, and
  // the run must end with option=9 and the plan unlocked.
  auto unlocked = Cli("--answers yes --dialog " + ScriptFile("u.dlg", "press OnCTRL_U\ncheck EBZ_K9\n") +
                      " ebz choose 1001 1");
  EXPECT_NE(unlocked.out.find("option=9\n"), std::string::npos) << unlocked.err;
  EXPECT_FALSE(Locked("1001", "1"));
}

TEST_F(EbzDialogsCli, BadInputIsRefusedAndLocksNothing) {
  const std::string k1 = ScriptFile("k1.dlg", "check EBZ_K1\n");
  const char* refused[] = {
      "ebz choose 1001 77",
      "ebz choose 1001 1 --kind XYZ",
      "ebz choose abc 1",
      "ebz send-dialog 1001 77 'C:\\Mox\\Data\\EBZ\\1001\\ZE\\EEBZ0_0111123452403ZE000000100100101.xml'",
      "ebz send-dialog 1001 1 'C:\\Mox\\Data\\EBZ\\1001\\ZE\\EEBZ0_0111123452403ZE000000100100199.xml'",
      "ebz change-option --plan-type XX",
      "ebz change-option --plan-type ZE --preselect 7",
      "ebz change-option --plan-type ZE --unavailable 2,x",
      "ebz insurer-change 1001 2024 20240301",
  };
  for (const char* args : refused) {
    SCOPED_TRACE(args);
    // Every refused command runs with the same script and must exit 1, print nothing on stdout and
    // name the ebz command in its error.
    auto run = Cli("--dialog " + k1 + " " + args);
    EXPECT_EQ(run.rc, 1) << run.out << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("moxfremd: ebz "), std::string::npos) << run.err;
  }
  // This is checked once after all the runs: none of the refused commands may have taken the plan
  // lock.
  EXPECT_FALSE(Locked("1001", "1"));
}

TEST_F(EbzDialogsCli, SmallDialogsPrintTheirResults) {
  auto blocked = Cli("--dialog " + ScriptFile("o.dlg", "check Option_3\n") +
                     " ebz change-option --plan-type ZE --preselect 3 --unavailable 1,2,3,4,5,6");
  EXPECT_EQ(blocked.rc, 0);
  EXPECT_EQ(blocked.out, "option=0\n");
  auto chosen = Cli("--dialog " + ScriptFile("o4.dlg", "check Option_4\n") + " ebz change-option --plan-type KFO");
  EXPECT_EQ(chosen.out, "option=4\n") << chosen.err;

  auto signer = Cli("ebz signer --dentist 2");
  EXPECT_EQ(signer.out, "signer-type=1\nsigner-id=Z02\nresult=1\n") << signer.err;

  auto unreadable = Cli("ebz answer 'C:\\Mox\\Data\\EBZ\\none.xml'");
  EXPECT_EQ(unreadable.rc, 1);
  // An unreadable answer exits 1 but still prints its fields, with ANTKZ empty and SUCESS and
  // ERROR 0.
  EXPECT_NE(unreadable.out.find("ANTKZ=\n"), std::string::npos);
  EXPECT_NE(unreadable.out.find("SUCESS=0\nERROR=0\n"), std::string::npos) << unreadable.out;
}

}  // namespace
