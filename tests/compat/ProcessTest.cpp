// Processes with real children: mox-recorder (sim/recorder) logs its arguments
// to MOXREC_LOG, sleeps MOXREC_SLEEP_MS and exits with MOXREC_EXIT.
#include "compat/Process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <thread>

#include "compat/CommandLine.h"
#include "compat/Services.h"
#include "compat/Window.h"
#include "compat/posix/PosixProcess.h"
#include "support/CodePage.h"
#include "testkit/Children.h"
#include "testkit/FakeProcesses.h"
#include "testkit/TestRoot.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class ProcessTest : public testkit::TestRoot {
 protected:
  void SetUp() override {
    TestRoot::SetUp();
    m_log = Root() / "rec.log";
    // The recorder reads these variables when it starts, so each test sets them before starting a
    // child. Clearing them in SetUp and TearDown keeps one test's sleep or exit code out of the
    // next.
    setenv("MOXREC_LOG", m_log.c_str(), 1);
    unsetenv("MOXREC_SLEEP_MS");
    unsetenv("MOXREC_EXIT");
  }
  void TearDown() override {
    unsetenv("MOXREC_LOG");
    unsetenv("MOXREC_SLEEP_MS");
    unsetenv("MOXREC_EXIT");
    TestRoot::TearDown();
  }
  static std::string Recorder() { return testkit::PluginPath("mox-recorder").string(); }
  // Copies the recorder to the native place of a Windows path (UTF-8 name).
  void InstallRecorder(const std::string& windowsPathUtf8) {
    // support::Ansi converts the UTF-8 text to the code-page form used for Windows paths, and
    // Native maps that path into the root.
    fs::path target = Native(support::Ansi(windowsPathUtf8));
    fs::create_directories(target.parent_path());
    fs::copy_file(Recorder(), target, fs::copy_options::overwrite_existing);
  }
  std::string Log() const { return testkit::ReadFileBytes(m_log); }
  // WinExec does not hand out the process: wait until the log has `lines` lines.
  bool WaitForLog(size_t lines) const {
    // 500 tries of 10 ms give the child about five seconds to write its log.
    for (int i = 0; i < 500; ++i) {
      std::string log = Log();
      if (static_cast<size_t>(std::count(log.begin(), log.end(), '\n')) >= lines) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  // A failure is recorded through EXPECT and gives nullptr, so callers ASSERT on the result.
  static std::shared_ptr<compat::IProcess> Start(const std::string& commandLine, const std::string& dir = {}) {
    auto p = compat::Processes().Start(compat::ProcessStart{commandLine, dir});
    EXPECT_TRUE(p) << commandLine << ": " << (p ? "" : p.error().message);
    return p ? *p : nullptr;
  }

  fs::path m_log;
};

TEST_F(ProcessTest, ExitCodesArgumentsAndStartErrors) {
  setenv("MOXREC_EXIT", "7", 1);
  // Each word follows the splitting rules: "a b" keeps its blank, c\"d becomes c"d, "" is an empty
  // argument, and e\\f keeps both backslashes because no quote follows. The recorder logs them
  // joined by tabs.
  auto p = Start(compat::QuoteArgument(Recorder()) + " \"a b\" c\\\"d \"\" e\\\\f");
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->Wait(testkit::kTestDeadline));
  EXPECT_EQ(p->ExitCode(), 7);
  EXPECT_EQ(Log(), "a b\tc\"d\t\te\\\\f\n");

  // An empty or blank line is invalid. A missing Windows path, a bare name found nowhere, or a
  // missing current directory each give NotFound.
  struct Bad {
    std::string commandLine, dir;
    support::Errc code;
  } bad[] = {
      {"", "", support::Errc::InvalidArgument},
      {"   \t", "", support::Errc::InvalidArgument},
      {"C:\\nowhere\\missing.exe", "", support::Errc::NotFound},
      {"mox-no-such-program-anywhere", "", support::Errc::NotFound},
      {Recorder(), "C:\\no\\such\\dir", support::Errc::NotFound},
  };
  for (const auto& b : bad) {
    auto r = compat::Processes().Start(compat::ProcessStart{b.commandLine, b.dir});
    ASSERT_FALSE(r) << b.commandLine;
    EXPECT_EQ(r.error().code, b.code) << b.commandLine << " in " << b.dir << ": " << r.error().message;
  }
}

TEST_F(ProcessTest, WindowsProgramPathAndCurrentDirectoryAreMappedIntoTheRoot) {
  InstallRecorder("C:\\Program Files\\Röntgen\\Scan32.exe");
  fs::create_directories(Native("C:\\Daten\\Bilder"));
  // Relative log name: it lands in the child's current directory.
  setenv("MOXREC_LOG", "here.log", 1);
  // Windows names compare without regard to case.
  auto p = Start(support::Ansi("\"c:\\PROGRAM FILES\\röntgen\\scan32.EXE\" /x"), "C:\\Daten\\Bilder");
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->Wait(testkit::kTestDeadline));
  EXPECT_EQ(p->ExitCode(), 0);
  // The relative log name lands in the mapped current directory, which shows the directory was
  // applied.
  EXPECT_EQ(testkit::ReadFileBytes(Native("C:\\Daten\\Bilder\\here.log")), "/x\n");
}

TEST_F(ProcessTest, WinExecStartsWithoutWaiting) {
  InstallRecorder("C:\\Tools\\winexec-rec.exe");
  setenv("MOXREC_SLEEP_MS", "30000", 1);
  // As on Windows, WinExec returns a value above 31 on success and 2 when the file is missing or
  // the line is empty or null.
  EXPECT_GT(compat::WinExec("C:\\Tools\\winexec-rec.exe one \"two three\"", 1), 31u);
  // Returned while the child sleeps: it is still in the process list.
  ASSERT_TRUE(WaitForLog(1));
  EXPECT_EQ(Log(), "one\ttwo three\n");
  // The child sleeps for 30 s, so it is found in the list under the installed program's name and
  // then killed to end it early.
  auto list = compat::ListProcesses();
  auto it = std::find_if(list.begin(), list.end(), [](const compat::ProcessEntry& e) { return e.name == "winexec-rec.exe"; });
  ASSERT_NE(it, list.end());
  ::kill(it->id, SIGKILL);
  EXPECT_EQ(compat::WinExec("C:\\Tools\\missing.exe", 1), 2u);
  EXPECT_EQ(compat::WinExec("", 1), 2u);
  EXPECT_EQ(compat::WinExec(nullptr, 1), 2u);
}

TEST_F(ProcessTest, ListProcessesFindsARunningChildByItsProgramName) {
  InstallRecorder("C:\\Tools\\Röntgen.exe");
  setenv("MOXREC_SLEEP_MS", "5000", 1);
  auto p = Start(support::Ansi("C:\\Tools\\Röntgen.exe"));
  ASSERT_TRUE(p);
  auto list = compat::ListProcesses();
  auto it = std::find_if(list.begin(), list.end(), [&](const compat::ProcessEntry& e) { return e.id == p->Id(); });
  ASSERT_NE(it, list.end());
  // The entry carries the Windows file name in code-page form, not the recorder's own name.
  EXPECT_EQ(it->name, support::Ansi("Röntgen.exe"));
  EXPECT_FALSE(p->Wait(0ms));
  EXPECT_FALSE(p->ExitCode().has_value());
  ::kill(p->Id(), SIGTERM);
  ASSERT_TRUE(p->Wait(testkit::kTestDeadline));
  // A child ended by a signal reports 128 plus the signal number.
  EXPECT_EQ(p->ExitCode(), 128 + SIGTERM);
}

// A dialog that starts a program from its modal loop and waits for it must
// keep its own timers running meanwhile.
TEST_F(ProcessTest, WaitWithPumpKeepsTheModalLoopsTimersFiring) {
  setenv("MOXREC_SLEEP_MS", "600", 1);
  setenv("MOXREC_EXIT", "3", 1);
  // ticksDuringWait starts at -1 so that a handler that never ran fails the tick check below.
  int ticks = 0, ticksDuringWait = -1;
  bool ended = false;
  std::optional<int> exitCode;
  compat::HWND w = compat::CreateMessageWindow([&](compat::HWND h, compat::UINT m, compat::WPARAM, compat::LPARAM) {
    if (m == compat::WM_TIMER) ++ticks;
    if (m == compat::WM_USER) {
      auto p = Start(compat::QuoteArgument(Recorder()));
      if (!p) {
        compat::EndModalLoop(h, compat::IDCANCEL);
        return compat::LRESULT(0);
      }
      int before = ticks;
      // WaitWithPump runs the pump every 20 ms while waiting, and PumpMessages(0ms) dispatches
      // pending messages, so the 25 ms timer keeps reaching this handler.
      ended = compat::WaitWithPump(*p, testkit::kTestDeadline, [] { compat::PumpMessages(0ms); }, 20ms);
      ticksDuringWait = ticks - before;
      exitCode = p->ExitCode();
      compat::EndModalLoop(h, compat::IDOK);
    }
    return compat::LRESULT(0);
  });
  // Timer 1 fires every 25 ms. The posted WM_USER makes the handler start the child from inside
  // RunModalLoop.
  ASSERT_EQ(compat::SetTimer(w, 1, 25), 1u);
  ASSERT_TRUE(compat::PostMessage(w, compat::WM_USER, 0, 0));
  EXPECT_EQ(compat::RunModalLoop(w), compat::IDOK);
  compat::DestroyWindow(w);
  EXPECT_TRUE(ended);
  EXPECT_EQ(exitCode, 3);
  // 600 ms of a 25 ms timer: without pumping there would be none at all.
  EXPECT_GE(ticksDuringWait, 4);
}

TEST_F(ProcessTest, WaitWithPumpGivesUpAtTheTimeoutAndFinishesLater) {
  setenv("MOXREC_SLEEP_MS", "800", 1);
  auto p = Start(compat::QuoteArgument(Recorder()));
  ASSERT_TRUE(p);
  int pumps = 0;
  // After 100 ms the wait gives up with the child still running. The second wait, with an empty
  // pump, then sees it finish.
  EXPECT_FALSE(compat::WaitWithPump(*p, 100ms, [&] { ++pumps; }, 20ms));
  EXPECT_GE(pumps, 1);
  EXPECT_FALSE(p->ExitCode().has_value());
  EXPECT_TRUE(compat::WaitWithPump(*p, testkit::kTestDeadline, {}, 20ms));  // no pump: allowed
  EXPECT_EQ(p->ExitCode(), 0);
}

TEST_F(ProcessTest, RealShellRunsRunasUnelevatedAndOpensWithTheDesktopOpener) {
  InstallRecorder("C:\\Prog\\setup.exe");
  auto& shell = compat::Shell();
  // runas starts the program as an ordinary child, and the recorder logs the split parameters.
  auto r = shell.Execute("runas", "C:\\Prog\\setup.exe", "/s \"x y\"", "");
  ASSERT_TRUE(r) << r.error().message;
  ASSERT_TRUE((*r)->Wait(testkit::kTestDeadline));
  EXPECT_EQ(Log(), "/s\tx y\n");

  // The desktop opener is whatever "xdg-open" PATH finds; here the recorder.
  const char* oldPath = std::getenv("PATH");
  // PATH is restored by hand before any ASSERT runs, so a failed assertion cannot leave it
  // pointing into the root.
  std::string savedPath = oldPath ? oldPath : "";
  fs::create_directories(Root() / "bin");
  fs::copy_file(Recorder(), Root() / "bin/xdg-open");
  setenv("PATH", (Root() / "bin").c_str(), 1);
  auto opened = shell.Execute("open", support::Ansi("C:\\Daten\\Brief ä.pdf"), "", "");
  // An empty verb behaves like open, and a URL reaches the opener unchanged.
  auto url = shell.Execute("", "https://example.org/a?b=c d", "", "");
  auto verb = shell.Execute("print", "C:\\x.txt", "", "");
  auto empty = shell.Execute("open", "", "", "");
  // With PATH pointing at an empty folder no opener can be found.
  setenv("PATH", (Root() / "nothing").c_str(), 1);
  auto noOpener = shell.Execute("open", "C:\\x.txt", "", "");
  setenv("PATH", savedPath.c_str(), 1);

  ASSERT_TRUE(opened) << opened.error().message;
  ASSERT_TRUE(url) << url.error().message;
  (*opened)->Wait(testkit::kTestDeadline);
  (*url)->Wait(testkit::kTestDeadline);
  std::string log = Log();
  // The opener receives the native mapped path of the Windows file, not the Windows path.
  EXPECT_NE(log.find("\n" + Native(support::Ansi("C:\\Daten\\Brief ä.pdf")).string() + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\nhttps://example.org/a?b=c d\n"), std::string::npos) << log;
  ASSERT_FALSE(verb);
  EXPECT_EQ(verb.error().code, support::Errc::Unsupported);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().code, support::Errc::InvalidArgument);
  ASSERT_FALSE(noOpener);  // no association in the root and no desktop opener
  EXPECT_EQ(noOpener.error().code, support::Errc::NotFound);
  EXPECT_NE(noOpener.error().message.find("no program is associated with C:\\x.txt"), std::string::npos);
}

// The shell seam of the services bundle: an installed opener gets every request.
class FakeShellProcessTest : public ProcessTest {
 protected:
  // Swaps in the fakes, so every Shell() and process start in these tests reaches them instead of
  // real programs.
  compat::Services MakeServices() override {
    auto s = TestRoot::MakeServices();
    s.shell = m_shell;
    s.processes = m_launcher;
    return s;
  }
  std::shared_ptr<testkit::FakeShellOpener> m_shell = std::make_shared<testkit::FakeShellOpener>();
  std::shared_ptr<testkit::FakeProcessLauncher> m_launcher = std::make_shared<testkit::FakeProcessLauncher>();
};

TEST_F(FakeShellProcessTest, ShellAndWinExecGoThroughTheInstalledSeams) {
  m_shell->exitCode = 5;
  // The fake's exit code comes back through the returned process, and each call's four strings are
  // recorded as passed.
  auto r = compat::Shell().Execute("runas", "C:\\P\\setup.exe", "/s", "C:\\P");
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)->ExitCode(), 5);
  ASSERT_TRUE(compat::Shell().Execute("open", "C:\\a.pdf", "", ""));
  ASSERT_EQ(m_shell->calls.size(), 2u);
  EXPECT_EQ(m_shell->calls[0].verb, "runas");
  EXPECT_EQ(m_shell->calls[0].file, "C:\\P\\setup.exe");
  EXPECT_EQ(m_shell->calls[0].parameters, "/s");
  EXPECT_EQ(m_shell->calls[0].directory, "C:\\P");
  EXPECT_EQ(m_shell->calls[1].verb, "open");

  // WinExec goes through the process launcher with an empty current directory. failStart makes the
  // second start fail, which gives 2, and both attempts are still recorded.
  EXPECT_GT(compat::WinExec("C:\\P\\p.exe -x", 1), 31u);
  m_launcher->failStart = true;
  EXPECT_EQ(compat::WinExec("C:\\P\\p.exe", 1), 2u);
  ASSERT_EQ(m_launcher->started.size(), 2u);
  EXPECT_EQ(m_launcher->started[0].commandLine, "C:\\P\\p.exe -x");
  EXPECT_EQ(m_launcher->started[0].currentDirectory, "");
}

}  // namespace
