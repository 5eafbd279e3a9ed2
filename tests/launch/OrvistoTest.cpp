// The patient advisor's launchers and the ToolBook programs.
#include <gtest/gtest.h>

#include <filesystem>

#include "compat/CommandLine.h"
#include "compat/NamedLock.h"
#include "compat/Window.h"
#include "compat/WindowTable.h"
#include "host/HostServices.h"
#include "host/Paths.h"
#include "host/TreatmentWindow.h"
#include "host/records/ZPat.h"
#include "launch/LaunchRoot.h"
#include "moxfremd/PatTransfer.h"
#include "moxfremd/SidePrograms.h"
#include "support/CodePage.h"

using namespace support::literals;

namespace {

// Key under HKEY_LOCAL_MACHINE whose AppBasePath, LocalPath and Database values the tests set.
constexpr const char* kOv = "SOFTWARE\\Keltowerk\\3D-Orvisto Plus";

class OrvistoTest : public launchtest::LaunchRoot {
 protected:
  void SetUp() override {
    LaunchRoot::SetUp();
    // Patient 1001's name holds quotes and option-like text, to show that texts never split into
    // extra arguments. Parameter wpfcolr001 reappears as -wpfcolr=blau.
    CZPatAdr pat;
    pat.m_PatNr = "1001";
    pat.m_AdrNr = "A1";
    pat.m_Name = "Berg \"x\" -patout=C:\\evil"_ansi;
    ASSERT_EQ(pat.Write(), kKtOk);
    Param("wpfcolr001", "blau");
  }
};

TEST_F(OrvistoTest, NotInstalledStartsNothing) {
  // Without the registry key nothing counts as installed; both calls return false and nothing is
  // started.
  EXPECT_FALSE(Has_Mox_OV());
  EXPECT_FALSE(Run_Mox_OV("1001", "", "", "", "", nullptr));
  EXPECT_FALSE(Call_Mox_OV("1001", "", nullptr));
  EXPECT_TRUE(m_launcher->starts.empty());
}

TEST_F(OrvistoTest, EveryTextIsOneArgumentAndTheLocalCopyWinsForAnOddDatabase) {
  Put(compat::HKEY_LOCAL_MACHINE, kOv, "AppBasePath", "C:\\OV");
  Put(compat::HKEY_LOCAL_MACHINE, kOv, "LocalPath", "C:\\OV lokal\\");
  // With Database 3 the program comes from LocalPath (trailing backslash and space included); with
  // 2, from AppBasePath. Both append EXE\OVMEN.EXE.
  Put(compat::HKEY_LOCAL_MACHINE, kOv, "Database", "3");
  ASSERT_TRUE(Has_Mox_OV());
  const std::string caller = "Plan \"A\" -patin=x";
  ASSERT_TRUE(Run_Mox_OV("1001", caller, "C:\\Mox\\Temp\\in 1.dat", "", "", nullptr));
  EXPECT_EQ(compat::CommandLineToArgv(m_launcher->starts[0].commandLine)[0], "C:\\OV lokal\\EXE\\OVMEN.EXE");
  // The caller text, the patin path with its space and the colour each arrive as exactly one
  // argument.
  EXPECT_EQ(Args(), (std::vector<std::string>{caller, "-patin=C:\\Mox\\Temp\\in 1.dat", "-wpfcolr=blau"}));
  CPatTransfer sent;
  ASSERT_TRUE(sent.Import("C:\\Mox\\Temp\\in 1.dat"));
  // The patient file handed over keeps the name's quotes and option-like text as data.
  EXPECT_EQ(sent.lastname, "Berg \"x\" -patout=C:\\evil");

  Put(compat::HKEY_LOCAL_MACHINE, kOv, "Database", "2");
  ASSERT_TRUE(Run_Mox_OV("1001", "", "", "", "", nullptr));
  EXPECT_EQ(compat::CommandLineToArgv(m_launcher->starts[1].commandLine)[0], "C:\\OV\\EXE\\OVMEN.EXE");
}

TEST_F(OrvistoTest, AnOpenAdvisorWindowIsFocusedInstead) {
  Put(compat::HKEY_LOCAL_MACHINE, kOv, "AppBasePath", "C:\\OV");
  // A top-level window of class OV_Berater counts as the running advisor: it is brought to the
  // foreground and nothing is started.
  auto window = compat::CreateTopLevelWindow("OV_Berater", "Orvisto");
  ASSERT_TRUE(window);
  EXPECT_TRUE(Run_Mox_OV("1001", "", "", "", "", nullptr));
  EXPECT_TRUE(m_launcher->starts.empty());
  EXPECT_EQ(compat::GetForegroundWindow(), *window);
  compat::DestroyTopLevelWindow(*window);
}

TEST_F(OrvistoTest, CallWaitsAndImportsTheAnswerAfterRemovingAnOldOne) {
  Put(compat::HKEY_LOCAL_MACHINE, kOv, "AppBasePath", "C:\\OV");
  const std::string out = GetMoxTempPath() + "mox_ovout.dat";
  testkit::WriteFileBytes(Native(out), "<ktov_transfer><person><lastname>Alt</lastname></person></ktov_transfer>");
  // The old answer is read-only, yet it must be gone before the program starts, which the played
  // program records.
  std::filesystem::permissions(Native(out), std::filesystem::perms::owner_read);
  bool oldGone = false;
  m_launcher->program = [&](const compat::ProcessStart&) {
    oldGone = !std::filesystem::exists(Native(out));
    testkit::WriteFileBytes(Native(out),
                            "<KTOV_TRANSFER><person><lastname>Neu</lastname><head><plan>1,K;2,B</plan>"
                            "</head></person></KTOV_TRANSFER>");
  };
  CPatTransfer answer;
  ASSERT_TRUE(Call_Mox_OV("1001", "<FROM_LE>LE 7", &answer));
  EXPECT_TRUE(oldGone);
  // The "<FROM_LE>" prefix is removed from the caller text. patin and patout default to
  // mox_ovin.dat and mox_ovout.dat in the temp folder.
  EXPECT_EQ(Args(), (std::vector<std::string>{"LE 7", "-patin=" + GetMoxTempPath() + "mox_ovin.dat",
                                               "-patout=" + out, "-wpfcolr=blau"}));
  EXPECT_TRUE(answer.imported);
  EXPECT_EQ(answer.lastname, "Neu");
  // The plan text "1,K;2,B" becomes the items (1,K) and (2,B).
  EXPECT_EQ(answer.plandata.m_Head.m_Plan, (OvPlanItems{{1, "K"}, {2, "B"}}));
}

// Called from the treatment entry, the advisor works for the host's
// treatment-entry window: while it runs, that window's messages are served,
// so the entry stays alive. Here the "advisor" ends only once the window has
// handled the message it posted.
TEST_F(OrvistoTest, FromTheTreatmentEntryItsWindowIsServedWhileTheAdvisorRuns) {
  Put(compat::HKEY_LOCAL_MACHINE, kOv, "AppBasePath", "C:\\OV");
  // A message number of the test's own, posted by the played program.
  constexpr compat::UINT kFromAdvisor = 0x8123;
  bool served = false;
  compat::HWND window = compat::CreateMessageWindow([&](compat::HWND, compat::UINT message, compat::WPARAM, compat::LPARAM) {
    if (message == kFromAdvisor) served = true;
    return compat::LRESULT{0};
  });
  SetTreatmentWindow(window, "1001");
  // Wait reports an end only after the window has handled the message. Call can succeed only if
  // messages for that window are dispatched during the wait.
  struct EndsWhenServed : compat::IProcess {
    explicit EndsWhenServed(const bool& s) : served(s) {}
    bool Wait(std::chrono::milliseconds) override { return served; }
    std::optional<int> ExitCode() override { return served ? std::optional<int>(0) : std::nullopt; }
    int Id() const override { return 4244; }
    const bool& served;
  };
  m_launcher->process = std::make_shared<EndsWhenServed>(served);
  m_launcher->program = [&](const compat::ProcessStart&) { compat::PostMessage(window, kFromAdvisor, 0, 0); };
  // Bounds the wait in case the messages are never served.
  host::CurrentHost().waitLimit = std::chrono::seconds(10);  // the test's deadline
  CPatTransfer answer;
  EXPECT_TRUE(Call_Mox_OV("1001", "<FROM_LE>LE 7", &answer));
  EXPECT_TRUE(served);
  // Not from the treatment entry: the window is nobody's owner and is not served.
  served = false;
  host::CurrentHost().waitLimit = std::chrono::seconds(1);
  // Without "<FROM_LE>" the message is not served, the program never ends, the 1 s limit runs out
  // and Call fails.
  EXPECT_FALSE(Call_Mox_OV("1001", "LE 7", &answer));
  EXPECT_FALSE(served);
  ClearTreatmentWindow();
  compat::DestroyWindow(window);
}

// Nobody may be there to close the advisor: the host's wait limit
// (--timeout) ends the wait, and no answer is imported from a program that
// may still be writing it.
TEST_F(OrvistoTest, TheHostsWaitLimitEndsTheWaitAndImportsNothing) {
  Put(compat::HKEY_LOCAL_MACHINE, kOv, "AppBasePath", "C:\\OV");
  const std::string out = GetMoxTempPath() + "mox_ovout.dat";
  m_launcher->program = [&](const compat::ProcessStart&) {
    testkit::WriteFileBytes(Native(out), "<ktov_transfer><person><lastname>Halb</lastname></person></ktov_transfer>");
  };
  // Each wait then returns false and records the timeout it was given.
  m_launcher->neverEnds = true;
  host::CurrentHost().waitLimit = std::chrono::seconds(2);
  CPatTransfer answer;
  EXPECT_FALSE(Call_Mox_OV("1001", "", &answer));
  // Exactly one wait, with the host's 2 s limit instead of kWaitInfinite.
  EXPECT_EQ(m_launcher->waits, (std::vector<std::chrono::milliseconds>{std::chrono::seconds(2)}));
  // The half-written answer exists but is not imported.
  EXPECT_FALSE(answer.imported);
  EXPECT_EQ(m_host->Lines(),
            std::vector<std::string>{"HaltE|Mox|Der Patientenberater hat innerhalb der Wartezeit nicht geantwortet!"});
}

TEST_F(OrvistoTest, AnAnswerFileThatCannotBeDeletedStopsTheStart) {
  Put(compat::HKEY_LOCAL_MACHINE, kOv, "AppBasePath", "C:\\OV");
  // A directory with content sits at the answer path; it cannot be deleted like a file, so the
  // start is stopped.
  std::filesystem::create_directories(Native("C:\\Mox\\Temp\\out.dat\\x"));
  EXPECT_FALSE(Run_Mox_OV("1001", "", "", "C:\\Mox\\Temp\\out.dat", "", nullptr));
  EXPECT_EQ(m_host->Lines(), (std::vector<std::string>{"HaltE|Achtung|Rückgabedatei ist nicht zu löschen..."_ansi}));
  EXPECT_TRUE(m_launcher->starts.empty());
}

class ToolBookTest : public launchtest::LaunchRoot {
 protected:
  void InstallRaz() {
    // DDM.INI names the data and runtime folders; the data folder takes the plan files.
    testkit::WriteFileBytes(Native("C:\\Windows\\DDM.INI"), "[Pfad]\r\nddm_hd_pfad=C:\\DDM\\Daten\r\nRuntime=C:\\DDM\\Rt\r\n");
    std::filesystem::create_directories(Native("C:\\DDM\\Daten"));
  }
  // The program opens its main window, as ToolBook does once it is up.
  void OpensWindow() {
    m_launcher->program = [this](const compat::ProcessStart&) {
      // The window is kept in m_window so that TearDown destroys it.
      m_window = *compat::CreateTopLevelWindow("TBKMain", "ToolBook");
    };
  }
  void TearDown() override {
    if (m_window) compat::DestroyTopLevelWindow(m_window);
    LaunchRoot::TearDown();
  }
  compat::HWND m_window = nullptr;
};

TEST_F(ToolBookTest, RazWritesThePlanFilesAndReturnsOnceTheWindowIsUp) {
  EXPECT_FALSE(Has_RAZ());
  InstallRaz();
  ASSERT_TRUE(Has_RAZ());
  OpensWindow();
  EXPECT_EQ(RunRAZ("f  k", "1,K", "R"), 0);
  ASSERT_EQ(m_launcher->starts.size(), 1u);
  EXPECT_EQ(compat::CommandLineToArgv(m_launcher->starts[0].commandLine)[0], "C:\\DDM\\Rt\\ddmintro.exe");
  // The third argument "R" gives the last argument raz/bp; with an empty one it is raz/b, as
  // checked below.
  EXPECT_EQ(Args(), (std::vector<std::string>{"razplan.raz", "patbef.raz", "patplan.raz", "raz/bp"}));
  EXPECT_EQ(m_launcher->starts[0].currentDirectory, "C:\\DDM\\Daten");
  // Plan texts are written unchanged, including the double space.
  EXPECT_EQ(testkit::ReadFileBytes(Native("C:\\DDM\\Daten\\patbef.raz")), "f  k");
  EXPECT_EQ(testkit::ReadFileBytes(Native("C:\\DDM\\Daten\\patplan.raz")), "1,K");
}

TEST_F(ToolBookTest, RazResultsForMissingBusyAndFailedStarts) {
  EXPECT_EQ(RunRAZ("", "", ""), 1) << "not installed";
  testkit::WriteFileBytes(Native("C:\\Mox\\HTML\\Software\\Tessavi\\Tessavi.htm"), "");
  // The information page is opened through the shell instead of starting a program.
  EXPECT_EQ(RunRAZ2("", "", ""), 0) << "RunRAZ2 shows the information page instead";
  ASSERT_EQ(m_shell->calls.size(), 1u);
  EXPECT_EQ(m_shell->calls[0].file, "C:\\Mox\\HTML\\Software\\Tessavi\\Tessavi.htm");

  InstallRaz();
  {
    // Holding the named lock "RAZ" here makes RunRAZ report that it is in use, with result 1 and a
    // message.
    compat::NamedLock other("RAZ");
    ASSERT_TRUE(other.TryLock());
    EXPECT_EQ(RunRAZ("", "", ""), 1) << "in use";
    EXPECT_EQ(m_host->Texts().back(), "Der Orvisto wird bereits von einer anderen Mox-Instanz verwendet!");
  }
  // No window appears, so a start that ends gives 2, as does a start that fails.
  EXPECT_EQ(RunRAZ("", "", ""), 2) << "ended without its window";
  EXPECT_EQ(Args().back(), "raz/b");
  m_launcher->failStart = true;
  EXPECT_EQ(RunRAZ("", "", ""), 2);
  std::filesystem::remove_all(Native("C:\\DDM\\Daten"));
  // Without the data folder the plan files cannot be written: 5.
  EXPECT_EQ(RunRAZ("", "", ""), 5) << "plan files cannot be written";
}

TEST_F(ToolBookTest, OvlStartsOvLightWithItsFiles) {
  // Pfad in OVL.INI is the folder of ov-light.exe; the two .ovl files are passed by name.
  testkit::WriteFileBytes(Native("C:\\Windows\\OVL.INI"), "[OVL]\r\nPfad=C:\\OVL\r\nVersion=2\r\n");
  std::filesystem::create_directories(Native("C:\\OVL"));
  OpensWindow();
  EXPECT_EQ(RunOVL("f", "1,K"), 0);
  EXPECT_EQ(compat::CommandLineToArgv(m_launcher->starts[0].commandLine)[0], "C:\\OVL\\ov-light.exe");
  EXPECT_EQ(Args(), (std::vector<std::string>{"patbef.ovl", "patplan.ovl"}));
}

}  // namespace
