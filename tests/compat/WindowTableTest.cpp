// The machine-wide table of top-level windows: look-up by class and title,
// the foreground window, and windows whose process has ended.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "compat/Process.h"
#include "compat/WindowTable.h"
#include "compat/posix/PosixProcess.h"
#include "testkit/Children.h"
#include "testkit/FakeProcesses.h"
#include "testkit/TestRoot.h"

namespace {

using namespace compat;
using namespace std::chrono_literals;

class WindowTableTest : public testkit::TestRoot {
 protected:
  // A program (sim/windowtest) that registers a window in this root (after
  // `delayMs`) and keeps running until Release(); it ends without removing
  // it, so its window is then the window of an ended process.
  int StartProgramWithWindow(const std::string& cls, const std::string& title, int delayMs = 0) {
    const std::string program = testkit::BuildPath("sim/windowtest/mox-window-test").string();
    auto started = Processes().Start({"\"" + program + "\" \"" + Root().string() + "\" \"" + cls + "\" \"" + title +
                                      "\" " + std::to_string(delayMs) + " \"" + ReleaseFile().string() + "\"",
                                      ""});
    EXPECT_TRUE(started.ok()) << started.error().message;
    if (!started) return 0;
    m_program = *started;
    return m_program->Id();
  }
  // The program's exit code once it has ended; -1 (a failure) when it has
  // not within the deadline.
  int Release() {
    testkit::WriteFileBytes(ReleaseFile(), "");
    if (!m_program || !m_program->Wait(testkit::kTestDeadline)) {
      ADD_FAILURE() << "the program did not end";
      return -1;
    }
    return m_program->ExitCode().value_or(-1);
  }
  std::filesystem::path ReleaseFile() const { return Root() / "release"; }
  // A test that stopped early does not leave its program behind.
  void TearDown() override {
    if (m_program && !m_program->Wait(std::chrono::milliseconds(0))) {
      testkit::WriteFileBytes(ReleaseFile(), "");
      m_program->Wait(testkit::kTestDeadline);
    }
    TestRoot::TearDown();
  }
  HWND WaitForWindow(const char* title) {
    for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(10ms))
      if (HWND h = FindWindow(nullptr, title)) return h;
    return nullptr;
  }

  std::shared_ptr<IProcess> m_program;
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
  EXPECT_EQ(GetWindowProcessId(*a), posix::CurrentProcessId());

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
  int pid = StartProgramWithWindow("Child", "Child window");
  HWND child = WaitForWindow("Child window");
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetWindowProcessId(child), pid);
  EXPECT_TRUE(SetForegroundWindow(child));
  EXPECT_FALSE(DestroyTopLevelWindow(child)) << "only the owner removes a window";

  ASSERT_EQ(Release(), 0);  // ends without unregistering
  EXPECT_EQ(FindWindow("Child", nullptr), nullptr);
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_EQ(GetWindowText(child), "");
  EXPECT_FALSE(SetForegroundWindow(child));
  EXPECT_TRUE(ListTopLevelWindows().empty());

  // A row naming this process with another start time stands for a process
  // whose id was reused: not ours.
  std::string bytes = testkit::ReadFileBytes(Root() / "windows.txt");
  bytes += "w\t1234\t" + std::to_string(posix::CurrentProcessId()) + "\t1\tStale\tOld title\r\nnot a row\r\n";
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
  int pid = StartProgramWithWindow("Late", "Late window", 150);
  auto process = OpenProcess(pid);
  ASSERT_NE(process, nullptr);
  EXPECT_TRUE(WaitForInputIdle(*process, 10s));
  EXPECT_NE(FindWindow("Late", nullptr), nullptr);
  EXPECT_FALSE(process->Wait(0ms));
  ASSERT_EQ(Release(), 0);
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
