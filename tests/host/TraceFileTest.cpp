/*
 * Checks host::AppendTraceLine, which appends a line to a trace log and rotates when the line
 * would push the log past TraceRotation::maxBytes. On rotation the log becomes ".1", each
 * generation moves up one, and those beyond the kept count are removed. host::ReadTraceRotation
 * takes both limits from the workstation settings and falls back to the defaults for values out of
 * range. KtTrace writes through the same rotation. Forked writers check that concurrent appends
 * rotate once per filled file and lose no line.
 */
#include "host/TraceFile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "host/Paths.h"
#include "host/Trace.h"
#include "host/Workstation.h"
#include "testkit/Children.h"
#include "testkit/TestRoot.h"

namespace {

namespace fs = std::filesystem;
using host::TraceRotation;

class TraceFileTest : public testkit::TestRoot {
 protected:
  void TearDown() override {
    // Puts the trace level back after each test, so the level set by KtTraceRotatesByTheSettings
    // does not carry over.
    SetKtTraceLevel(-1);
    testkit::TestRoot::TearDown();
  }
  fs::path Log() const { return Native(GetMoxLogPath() + "moxfremd.log"); }
  fs::path Generation(int n) const { return fs::path(Log().string() + "." + std::to_string(n)); }
  // The files present: "" for the log itself, ".1", ".2", ... for its generations.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    if (fs::exists(Log())) files[""] = testkit::ReadFileBytes(Log());
    for (int n = 1; n <= 10; ++n)
      if (fs::exists(Generation(n))) files["." + std::to_string(n)] = testkit::ReadFileBytes(Generation(n));
    return files;
  }
};

// A line of `size` bytes (line end included) made of `c`.
std::string Line(char c, size_t size = 40) { return std::string(size - 1, c) + "\n"; }

TEST_F(TraceFileTest, RotatesAtTheLimitKeepingTheNewestGenerations) {
  struct Case {
    const char* tag;
    std::map<std::string, std::string> before;
    TraceRotation rotation;
    std::string lines;  // one 40-byte line per letter; 'X' is 150 bytes
    std::map<std::string, std::string> after;
  };
  const std::string a = Line('a'), b = Line('b'), c = Line('c'), d = Line('d'), e = Line('e'), f = Line('f'),
                    g = Line('g'), x = Line('X', 150);
  // A rotation happens when the file plus the new line would exceed the limit. With a limit of 100
  // and 40-byte lines, a and b make 80 and c would make 120, so a+b move to .1 and c starts the
  // log. A 150-byte line still goes whole into an empty file, a limit of 0 never rotates, and
  // files beyond the kept count are removed even when more of them were present.
  const Case cases[] = {
      {"two kept, the oldest dropped", {}, {100, 2}, "abcdefg", {{"", g}, {".1", e + f}, {".2", c + d}}},
      {"a file may reach the limit exactly", {}, {80, 2}, "abc", {{"", c}, {".1", a + b}}},
      {"a long line is kept whole in a file of its own", {}, {100, 2}, "aXb", {{"", b}, {".1", x}, {".2", a}}},
      {"none kept: a full file is dropped", {}, {100, 0}, "abc", {{"", c}}},
      {"no limit", {}, {0, 2}, "abcde", {{"", a + b + c + d + e}}},
      {"generations of a larger setting go",
       {{"", a + b}, {".1", "old1"}, {".2", "old2"}, {".3", "old3"}, {".4", "old4"}},
       {100, 2},
       "c",
       {{"", c}, {".1", a + b}, {".2", "old1"}}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.tag);
    // Each case starts from an empty directory, so no file from the previous case remains.
    fs::remove_all(Log().parent_path());
    fs::create_directories(Log().parent_path());
    for (const auto& [suffix, bytes] : test.before) testkit::WriteFileBytes(Log().string() + suffix, bytes);
    for (char letter : test.lines) host::AppendTraceLine(Log(), letter == 'X' ? x : Line(letter), test.rotation);
    EXPECT_EQ(Files(), test.after);
  }
}

TEST_F(TraceFileTest, SettingsComeFromTheWorkstationAndBadValuesGiveTheDefaults) {
  struct Case {
    const char* maxKB;  // null: not set
    const char* generations;
    std::uint64_t maxBytes;
    int kept;
  };
  const std::uint64_t kDefBytes = TraceRotation::kDefaultMaxBytes;
  const int kDefKept = TraceRotation::kDefaultGenerations;
  EXPECT_EQ(kDefBytes, 10u * 1024 * 1024);
  EXPECT_EQ(kDefKept, 5);
  // Sizes are in KB, so "1" gives 1024 bytes; 4194304 KB and 99 generations are the largest values
  // accepted, and zero is allowed for both. Negative, non-integer, empty or larger values give the
  // defaults.
  const Case cases[] = {
      {nullptr, nullptr, kDefBytes, kDefKept},
      {"1", "2", 1024, 2},
      {"0", "0", 0, 0},
      {"4194304", "99", 4194304ull * 1024, 99},
      {"4194305", "100", kDefBytes, kDefKept},  // beyond the range
      {"-1", "-1", kDefBytes, kDefKept},
      {"12x", "2.5", kDefBytes, kDefKept},       // not whole numbers
      {"zehn", "", kDefBytes, kDefKept},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.maxKB ? c.maxKB : "(none)") + " / " + (c.generations ? c.generations : "(none)"));
    // Removing the workstation file makes the keys of the previous case unset again.
    fs::remove(Native(kWorkstationIni));
    if (c.maxKB) {
      ASSERT_TRUE(SetMoxMachineParameter("TraceMaxSizeKB", c.maxKB).ok());
    }
    if (c.generations) {
      ASSERT_TRUE(SetMoxMachineParameter("TraceGenerations", c.generations).ok());
    }
    TraceRotation r = host::ReadTraceRotation();
    EXPECT_EQ(r.maxBytes, c.maxBytes);
    EXPECT_EQ(r.generations, c.kept);
  }

  // The level follows the same rule.
  const std::pair<const char*, int> levels[] = {{"3", 3}, {"0", 0}, {"x", 1}, {"2x", 1}, {"-1", 1}};
  for (const auto& [text, level] : levels) {
    ASSERT_TRUE(SetMoxMachineParameter("TraceLevel", text).ok());
    EXPECT_EQ(GetKtTraceLevel(), level) << text;
  }
}

TEST_F(TraceFileTest, KtTraceRotatesByTheSettings) {
  ASSERT_TRUE(SetMoxMachineParameter("TraceMaxSizeKB", "1").ok());
  ASSERT_TRUE(SetMoxMachineParameter("TraceGenerations", "1").ok());
  SetKtTraceLevel(1);
  // With a 1 KB limit and one generation kept, 60 lines rotate more than once, so the earliest
  // file is dropped.
  for (int i = 0; i < 60; ++i) KtTrace(1, "Test", "t.cpp", i, "Zeile %03d", i);
  auto files = Files();
  ASSERT_EQ(files.size(), 2u);  // the log and one generation
  for (const auto& [suffix, bytes] : files) {
    EXPECT_LE(bytes.size(), 1024u) << suffix;
    EXPECT_EQ(bytes.back(), '\n') << suffix;
    EXPECT_EQ(bytes.substr(0, 2), "20") << suffix;  // starts with a whole line (its date)
  }
  EXPECT_NE(files[""].find("Zeile 059\n"), std::string::npos);
  EXPECT_EQ(files[".1"].find("Zeile 000"), std::string::npos);  // the first lines went with the dropped file
}

// Several processes append at once, the file rotating many times under them.
// Every line is 32 bytes, so a file rotated in its turn holds exactly 31 of
// them; a second rotation by a process that came too late would leave a
// shorter file, a torn or mixed line would not read back.
TEST_F(TraceFileTest, SeveralProcessesRotateOnceEachTimeAndLoseNoLine) {
  constexpr int kProcesses = 4, kLines = 100;
  // kPerFile is 1000 / 32 = 31: 31 lines make 992 bytes, and a 32nd would make 1024, past the
  // limit.
  constexpr size_t kLineSize = 32, kLimit = 1000, kPerFile = kLimit / kLineSize;
  const TraceRotation rotation{kLimit, 99};  // room for every generation
  fs::create_directories(Log().parent_path());

  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0; i < kLines; ++i) {
        char line[64];
        if (std::snprintf(line, sizeof line, "process %d line %04d ...........\n", p, i) != int(kLineSize)) _exit(2);
        host::AppendTraceLine(Log(), std::string_view(line, kLineSize), rotation);
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  const auto deadline = std::chrono::steady_clock::now() + testkit::kTestDeadline;
  for (pid_t pid : children) EXPECT_EQ(testkit::WaitForChild(pid, deadline), 0) << "writer " << pid;

  const int total = kProcesses * kLines;
  const int generations = (total - 1) / static_cast<int>(kPerFile);
  std::string all;
  // The highest generation is the oldest, so reading from it downward and the log last gives the
  // lines in the order written.
  for (int n = generations; n >= 1; --n) {
    std::string bytes = testkit::ReadFileBytes(Generation(n));
    EXPECT_EQ(bytes.size(), kPerFile * kLineSize) << "generation " << n;
    all += bytes;
  }
  // A thirteenth generation would mean a rotation that was not needed.
  EXPECT_FALSE(fs::exists(Generation(generations + 1)));
  all += testkit::ReadFileBytes(Log());

  std::istringstream in(all);
  std::string line;
  std::vector<int> next(kProcesses, 0);
  int count = 0;
  for (; std::getline(in, line); ++count) {
    int p = -1, i = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "process %d line %d ..........", &p, &i), 2) << line;
    ASSERT_EQ(line.size(), kLineSize - 1) << line;
    ASSERT_TRUE(p >= 0 && p < kProcesses) << line;
    // Each process's own lines must come back as 0, 1, 2, ... with none missing, however they are
    // interleaved with the others.
    EXPECT_EQ(i, next[p]++) << "process " << p << ": out of order or lost";
  }
  EXPECT_EQ(count, total);
}

}  // namespace
