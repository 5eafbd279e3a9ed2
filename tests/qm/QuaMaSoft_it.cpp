// QuaMaSoft through its web server's reachability (a HEAD request to the
// simulated server mox-qm), and the quality-management exports through the
// built CLI on a demo root.
#include <gtest/gtest.h>

#include "host/HostServices.h"
#include "host/Workstation.h"
#include "launch/LaunchRoot.h"
#include "moxfremd/QuaMa.h"
#include "testkit/CliRun.h"
#include "testkit/LoopbackSim.h"
#include "support/CodePage.h"

#include <algorithm>
#include <thread>

namespace {

using compat::HKEY_LOCAL_MACHINE;

// Registry keys whose "Start" value names the server start command or the client address.
constexpr const char* kServerKey = "SOFTWARE\\QuaMaMed\\QuaMaSoft-Server";
constexpr const char* kClientKey = "SOFTWARE\\QuaMaMed\\QuaMaSoft-Client";
// Nothing listens on port 1 of loopback: the connection is refused at once.
constexpr const char* kDeadHost = "127.0.0.1:1";

// Call StartSim before Host, because m_sim stays null until then. The simulator runs the mox-qm
// plugin with its files under Root()/qmsim.
class QuaMaSoft : public launchtest::LaunchRoot {
 protected:
  std::string Host() const { return "127.0.0.1:" + std::to_string(m_sim->Port()); }
  void StartSim() {
    m_sim = std::make_unique<testkit::LoopbackSim>(testkit::PluginPath("mox-qm"), std::vector<std::string>{},
                                                   Root() / "qmsim");
    // A port of 0 means the simulator did not come up.
    ASSERT_NE(m_sim->Port(), 0);
  }
  std::unique_ptr<testkit::LoopbackSim> m_sim;
};

TEST_F(QuaMaSoft, ServerThatAnswersIsOpenedWithoutStartingIt) {
  StartSim();
  // TerminalServer points at the answering simulator, so the start command is never run and only
  // /index.php is opened.
  ASSERT_TRUE(SetMoxMachineParameter("TerminalServer", Host()).ok());
  Put(HKEY_LOCAL_MACHINE, kServerKey, "Start", "C:\\QMS\\start.bat");
  EXPECT_TRUE(MoxStartQuaMa(nullptr));
  EXPECT_TRUE(m_launcher->starts.empty());
  ASSERT_EQ(m_shell->calls.size(), 1u);
  EXPECT_EQ(m_shell->calls[0].file, "http://" + Host() + "/index.php");
  // The simulator logs a request after answering it.
  std::string log;
  // The simulator logs a request only after answering it, so the HEAD line can lag behind the
  // call. The test polls up to 100 times at 50 ms, about 5 s in all.
  for (int i = 0; i < 100 && (log = testkit::ReadFileBytes(m_sim->LogFile())).find("HEAD / 200\n") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_NE(log.find("HEAD / 200\n"), std::string::npos) << log;
  EXPECT_TRUE(m_host->Lines().empty());
}

TEST_F(QuaMaSoft, SilentServerIsStartedThenReported) {
  // The dead host refuses at once, so the start command runs exactly once and then both messages
  // are shown.
  ASSERT_TRUE(SetMoxMachineParameter("TerminalServer", kDeadHost).ok());
  Put(HKEY_LOCAL_MACHINE, kServerKey, "Start", "C:\\QMS\\Server Start\\");
  EXPECT_TRUE(MoxStartQuaMa(nullptr)) << "the program is there, it only does not answer";
  ASSERT_EQ(m_launcher->starts.size(), 1u);
  EXPECT_EQ(m_launcher->starts[0].commandLine, "\"C:\\QMS\\Server Start\"") << "quoted, trailing backslash dropped";
  EXPECT_TRUE(m_shell->calls.empty());
  const std::vector<std::string> reported{
      "KeinHalt|QM|Starte QM-Server...",
      support::Ansi("Halt|Mox|Der Aufruf von QM kann nicht erfolgen.\nBitte starten Sie zuvor den QM-Server über den "
                    "Desktop.")};
  EXPECT_EQ(m_host->Lines(), reported);

  // A start that never ends is waited for up to the host's wait limit
  // (--timeout) only, then reported the same way.
  m_host->Boxes().Clear();
  m_launcher->neverEnds = true;
  // With a 2 s limit, the launcher must record exactly one wait, and it must be 2 s.
  host::CurrentHost().waitLimit = std::chrono::seconds(2);
  EXPECT_TRUE(MoxStartQuaMa(nullptr));
  EXPECT_EQ(m_launcher->waits, (std::vector<std::chrono::milliseconds>{std::chrono::seconds(2)}));
  EXPECT_EQ(m_host->Lines(), reported);
}

TEST_F(QuaMaSoft, ClientOpensItsAddressOnlyWhenTheServerAnswers) {
  StartSim();
  // The client address is opened exactly as stored, including the upper-case scheme, but only
  // while its server answers. For the dead host, the message names the host:port taken from the
  // URL.
  Put(HKEY_LOCAL_MACHINE, kClientKey, "Start", "HTTP://" + Host() + "/qm/start.php");
  EXPECT_TRUE(MoxStartQuaMa(nullptr));
  ASSERT_EQ(m_shell->calls.size(), 1u);
  EXPECT_EQ(m_shell->calls[0].file, "HTTP://" + Host() + "/qm/start.php");

  Put(HKEY_LOCAL_MACHINE, kClientKey, "Start", std::string("http://") + kDeadHost + "/qm");
  EXPECT_TRUE(MoxStartQuaMa(nullptr));
  EXPECT_EQ(m_shell->calls.size(), 1u) << "nothing opened for a silent server";
  EXPECT_EQ(m_host->Lines(), (std::vector<std::string>{"Halt|Mox|Der Aufruf von QM kann nicht erfolgen.\nBitte "
                                                       "starten Sie zuvor den QM-Server am Rechner '127.0.0.1:1'."}));
}

// ---- through the CLI on a demo root --------------------------------------------

class QuaMaCli : public testkit::TestRoot {
 protected:
  // Every test starts on a demo root whose Workstation.ini has QMServiceWaitMs set to 0.
  void SetUp() override {
    TestRoot::SetUp();
    auto r = Cli("init --demo");
    ASSERT_EQ(r.rc, 0) << r.err;
    ASSERT_EQ(Cli("ini set 'C:\\Mox\\Workstation.ini' Workstation QMServiceWaitMs 0").rc, 0);
  }
  // Each CLI run may take up to 60 s.
  testkit::CliResult Cli(const std::string& args) { return testkit::RunCli(Root(), args, std::chrono::seconds(60)); }
};

TEST_F(QuaMaCli, ExportsReachTheShellAndTheServicesRun) {
  EXPECT_EQ(Cli("call MoxQuaMaDashboard").out, "false\n") << "the simulator is not running: no address";
  testkit::LoopbackSim sim(testkit::PluginPath("mox-qm"), {}, Native("C:\\Mox\\Sim\\QMVarda"));
  ASSERT_NE(sim.Port(), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(sim.Port());
  // The rectangle 100 50 1380 1010 becomes resX=1280 (1380−100) and resY=960 (1010−50), with x=100
  // and y=50.
  EXPECT_EQ(Cli("call MoxStartQuaMaRect 100 50 1380 1010").out, "true\n");
  // Opening by rectangle starts no service. Only the dashboard starts QMVTomcat, and it shows the
  // start message on stderr.
  EXPECT_EQ(testkit::ReadFileBytes(Root() / "services.txt").find("running"), std::string::npos);
  auto r = Cli("call MoxQuaMaDashboard");
  EXPECT_EQ(r.out, "true\n");
  EXPECT_EQ(r.err, "KeinHalt|Kelto PLANORA|Starte Kelto PLANORA Server...\n");
  EXPECT_NE(testkit::ReadFileBytes(Root() / "services.txt").find("QMVTomcat=running"), std::string::npos);
  EXPECT_EQ(Cli("call MoxQMShowICD K02.1").out, "\n");
  // A rectangle given with only two numbers is a usage error, with exit code 2.
  EXPECT_EQ(Cli("call MoxStartQuaMaRect 1 2").rc, 2);

  const auto log = Native("C:\\Programme\\MoxOeffnen\\geoeffnet.log");
  const std::string expected = url + "/?resX=1280&resY=960&x=100&y=50\n" + url +
                               "/faces/pages/dashboard/dashboardExtern.xhtml\n" + url + "/exchange/icd?code=K02.1\n";
  // Polls until the log has as many bytes as expected, for at most about 5 s.
  for (int i = 0; i < 100 && testkit::ReadFileBytes(log).size() < expected.size(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the opener is not waited for
  EXPECT_EQ(testkit::ReadFileBytes(log), expected);
}

TEST_F(QuaMaCli, StaffExportPrintsItsFile) {
  auto r = Cli("qm export-staff");
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "C:\\Programme\\QM-Varda\\qmvarda\\exchange\\empexch.csv\n");
  const std::string csv = testkit::ReadFileBytes(Native("C:\\Programme\\QM-Varda\\qmvarda\\exchange\\empexch.csv"));
  EXPECT_EQ(csv.rfind("\"firstname\";\"lastname\";\"title\";\"code\";\"birthdt\";\"email\";\"phone\";\"mobile\"\n", 0), 0u);
  // Seven newlines: the header line and one line for each of the six active demo staff.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 7) << "the header and the six active demo staff\n" << csv;
  EXPECT_EQ(Cli("qm").rc, 2);
  // Once this registry key is deleted the export directory cannot be found, so the export fails
  // with exit code 1 and a HaltE message.
  ASSERT_EQ(Cli("reg delete 'HKLM\\SOFTWARE\\ej-technologies' /f").rc, 0);
  r = Cli("qm export-staff");
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "HaltE|Mox|Fehler beim Bestimmen des Kelto PLANORA Verzeichnisses!\n");
}

}  // namespace
