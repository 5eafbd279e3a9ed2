// The machine-wide table of top-level windows: look-up by class and title,
// the foreground window, and windows whose process has ended.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "compat/Process.h"
#include "compat/WindowTable.h"
#include "testkit/FakeProcesses.h"
#include "testkit/TestRoot.h"

namespace {

using namespace compat;
using namespace std::chrono_literals;

class WindowTableTest : public testkit::TestRoot {
 protected:
  // A child process that registers a window (after `delayMs`) and keeps
  // running until Release(); its window is then the window of an ended process.
  int StartChildWithWindow(const char* cls, const char* title, int delayMs = 0) {
    int toChild[2];
    EXPECT_EQ(::pipe(toChild), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(toChild[1]);
      if (delayMs) ::usleep(delayMs * 1000);
      auto hwnd = CreateTopLevelWindow(cls, title);
      char c;
      (void)!::read(toChild[0], &c, 1);
      ::_exit(hwnd ? 0 : 1);
    }
    ::close(toChild[0]);
    m_release = toChild[1];
    return pid;
  }
  int Release(int pid) {
    ::close(m_release);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  HWND WaitForWindow(const char* title) {
    for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(10ms))
      if (HWND h = FindWindow(nullptr, title)) return h;
    return nullptr;
  }

  int m_release = -1;
};

TEST_F(WindowTableTest, WindowsAreFoundByClassOrTitleWithoutRegardToCase) {
  auto a = CreateTopLevelWindow("KranioMain", "Mox-Kranio - M\xFCller");
  auto b = CreateTopLevelWindow("Other", "Tab\there\r\nand a \\ backslash");
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(FindWindow("kraniomain", nullptr), *a);
  EXPECT_EQ(FindWindow(nullptr, "mox-kranio - m\xFCller"), *a);
  EXPECT_EQ(FindWindow("Other", "Tab\there\r\nand a \\ backslash"), *b);
  EXPECT_EQ(FindWindow("KranioMain", "Tab\there\r\nand a \\ backslash"), nullptr);
  EXPECT_EQ(FindWindow(nullptr, nullptr), *a);
  EXPECT_EQ(GetWindowText(*b), "Tab\there\r\nand a \\ backslash");
  EXPECT_EQ(GetWindowProcessId(*a), ::getpid());

  std::vector<HWND> seen;
  EXPECT_TRUE(EnumWindows([&](HWND h) { seen.push_back(h); return true; }));
  EXPECT_EQ(seen, (std::vector<HWND>{*a, *b}));
  EXPECT_FALSE(EnumWindows([](HWND) { return false; }));

  EXPECT_TRUE(SetTopLevelWindowText(*a, "Mox-Kranio"));
  EXPECT_EQ(FindWindow(nullptr, "Mox-Kranio"), *a);
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_TRUE(SetForegroundWindow(*b));
  EXPECT_EQ(GetForegroundWindow(), *b);
  EXPECT_TRUE(DestroyTopLevelWindow(*b));
  EXPECT_FALSE(DestroyTopLevelWindow(*b));
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_FALSE(SetForegroundWindow(*b));
  EXPECT_EQ(GetWindowText(*b), "");

  // Handles are not given twice, also after a window went.
  auto c = CreateTopLevelWindow("Other", "again");
  ASSERT_TRUE(c);
  EXPECT_NE(*c, *b);
}

TEST_F(WindowTableTest, WindowsOfEndedProcessesAreGoneForEveryCall) {
  int pid = StartChildWithWindow("Child", "Child window");
  HWND child = WaitForWindow("Child window");
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetWindowProcessId(child), pid);
  EXPECT_TRUE(SetForegroundWindow(child));
  EXPECT_FALSE(DestroyTopLevelWindow(child)) << "only the owner removes a window";

  ASSERT_EQ(Release(pid), 0);  // ends without unregistering
  EXPECT_EQ(FindWindow("Child", nullptr), nullptr);
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_EQ(GetWindowText(child), "");
  EXPECT_FALSE(SetForegroundWindow(child));
  EXPECT_TRUE(ListTopLevelWindows().empty());

  // A row naming this process with another start time stands for a process
  // whose id was reused: not ours.
  std::string bytes = testkit::ReadFileBytes(Root() / "windows.txt");
  bytes += "w\t1234\t" + std::to_string(::getpid()) + "\t1\tStale\tOld title\r\nnot a row\r\n";
  testkit::WriteFileBytes(Root() / "windows.txt", bytes);
  EXPECT_EQ(FindWindow("Stale", nullptr), nullptr);

  // The next change drops the rows of ended processes from the file.
  ASSERT_TRUE(CreateTopLevelWindow("Mine", "mine"));
  std::string after = testkit::ReadFileBytes(Root() / "windows.txt");
  EXPECT_EQ(after.find("Child"), std::string::npos) << after;
  EXPECT_EQ(after.find("Stale"), std::string::npos) << after;
  EXPECT_NE(after.find("Mine"), std::string::npos) << after;
}

TEST_F(WindowTableTest, InputIdleIsTheFirstWindowOfTheProcess) {
  int pid = StartChildWithWindow("Late", "Late window", 150);
  auto process = OpenProcess(pid);
  ASSERT_NE(process, nullptr);
  EXPECT_TRUE(WaitForInputIdle(*process, 10s));
  EXPECT_NE(FindWindow("Late", nullptr), nullptr);
  EXPECT_FALSE(process->Wait(0ms));
  ASSERT_EQ(Release(pid), 0);
  EXPECT_TRUE(process->Wait(10s));
  EXPECT_EQ(process->ExitCode(), -1);
  EXPECT_EQ(OpenProcess(pid), nullptr);

  testkit::FakeProcess windowless(0, true);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(WaitForInputIdle(windowless, 100ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
  testkit::FakeProcess ended(0);
  EXPECT_FALSE(WaitForInputIdle(ended, 10s));
}

}  // namespace
