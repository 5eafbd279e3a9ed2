// The hand-off against the simulated imaging program as a real process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "testkit/VddsMediaRoot.h"
#include "compat/PathMap.h"
#include "compat/Profile.h"
#include "imaging/vddsmedia/VddsMediaSetup.h"
#include "moxfremd/VddsMedia.h"

namespace {

// Drives the VDDS-media hand-off against the installed simulator, which takes its reply from
// vddsmedia.ini and records each call and answer in vddsmedia.log.
class VddsMediaSim : public vddstest::VddsMediaRoot {
 protected:
  // Uses the practice database root's services instead of the media root's, so the hand-off
  // launches the simulator as a real process.
  compat::Services MakeServices() override { return testkit::PracticeDbRoot::MakeServices(); }  // real processes
  void SetUp() override {
    VddsMediaRoot::SetUp();
    ASSERT_TRUE(imaging::InstallVddsMediaSimulator().ok());
    AddPatient();
  }
  // Each call overwrites the whole file, so the simulator's next call sees only the keys given
  // here.
  void Answer(const std::string& text) {
    testkit::WriteFileBytes(compat::MapPath("C:\\Programme\\VddsSim\\vddsmedia.ini"), "[Answer]\r\n" + text);
  }
  std::string SimLog() { return testkit::ReadFileBytes(compat::MapPath("C:\\Programme\\VddsSim\\vddsmedia.log")); }
};

TEST_F(VddsMediaSim, ListsBothProgramsAndAwaitsAnAnswerAfterThreeSeconds) {
  std::vector<std::string> programs;
  FindVDDSmedia(programs);
  EXPECT_EQ(programs, (std::vector<std::string>{"MOXSIM_ROENTGEN", "DUERR_DBSWIN"}));
  // Even with a 3000 ms delay before the answer the call returns true, so the hand-off waits for
  // the reply instead of giving up early.
  Answer("DelayMs=3000\r\nErrorLevel=0\r\n");
  EXPECT_TRUE(Pat2VDDSmedia("1001", "MOXSIM_ROENTGEN"));
  std::string log = SimLog();
  // The simulator receives a temporary file through /p, and the log shows that file's PATID line.
  EXPECT_NE(log.find("call: /p C:\\Mox\\Temp\\zvd"), std::string::npos) << log;
  EXPECT_NE(log.find("  PATID=1001"), std::string::npos) << log;
  EXPECT_NE(log.find("answer: ERRORLEVEL=0 READY=1"), std::string::npos) << log;
  // A successful hand-off shows no message to the host.
  EXPECT_TRUE(m_host->Lines().empty());
}

TEST_F(VddsMediaSim, ErrorLevelsOfBothPaths) {
  Answer("DelayMs=100\r\nErrorLevel=7\r\n");
  EXPECT_FALSE(Pat2VDDSmedia("1001", "MOXSIM_ROENTGEN"));
  // A non-numeric error level with Ready=0 still counts as success on the DUERR_DBSWIN path, so
  // only error 7 from the first call reaches the host.
  Answer("DelayMs=100\r\nErrorLevel=abc\r\nReady=0\r\n");
  EXPECT_TRUE(Pat2VDDSmedia("1001", "DUERR_DBSWIN"));  // READY is not awaited on this path
  EXPECT_EQ(m_host->Lines(), std::vector<std::string>{"HaltE|Mox|Fehler Nr. 7 beim Aufruf von MOXSIM_ROENTGEN!"});
  // The temporary hand-off files of both calls are removed, whatever the program answered.
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(VddsMediaSim, ArchiveTakesPicturesAndShowsOne) {
  Answer("DelayMs=100\r\nPictures=3\r\n");
  CVddsMedia media;
  ASSERT_TRUE(media.IsArchivInstalled());
  media.m_PATID = "1001";
  EXPECT_EQ(media.TakePicture(false), 0);
  ASSERT_EQ(media.m_results.size(), 3u);
  EXPECT_EQ(media.m_results[2].m_MMOID, "SIM-1001-3");
  // ShowPicture returns before the viewer logs anything, so the next lines poll for up to 50 × 100
  // ms = 5 s.
  media.ShowPicture(nullptr, "SIM-1001-3");
  for (int i = 0; i < 50 && SimLog().find("view SIM-1001-3") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_NE(SimLog().find("view SIM-1001-3"), std::string::npos);
}

TEST_F(VddsMediaSim, TwoProcessesRegisteringAtOnceTakeOneSlot) {
  // timeout: a run that hangs fails the test instead of stopping the suite
  std::string cli = "timeout 60 " + testkit::CliPath().string() + " --root '" + Root().string() + "' vddsmedia programs";
  // Five rounds, because a race between two registering processes shows up only in some runs.
  for (int round = 0; round < 5; ++round) {
    (void)compat::profile::DeleteSection("VDDS_MMI.INI", "PVS");
    (void)compat::profile::DeleteSection("VDDS_MMI.INI", "RAVIK_MOX");
    (void)compat::profile::WriteString("VDDS_MMI.INI", "PVS", "NAME1", "OTHER");
    // One CLI runs in the background and one in the foreground, so both register at once; the
    // subshell waits for both before it returns.
    std::string both = "(" + cli + " >/dev/null & " + cli + " >/dev/null; wait)";
    ASSERT_EQ(std::system(both.c_str()), 0);
    auto lines = compat::profile::SectionLines("VDDS_MMI.INI", "PVS");
    // Exactly one NAME2 entry, and no NAME3, means the two processes neither registered twice nor
    // lost the entry.
    EXPECT_EQ(lines, (std::vector<std::string>{"NAME1=OTHER", "NAME2=RAVIK_MOX"})) << round;
  }
}

}  // namespace
