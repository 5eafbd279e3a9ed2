// The moxfremd CLI of this build started in the background, for tests that
// act while it runs: kill it part-way, or run a second one meanwhile. Its
// standard output and error go into files of their own; what it printed
// before a kill stays readable.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testkit/CliRun.h"

namespace testkit {

class CliProcess {
 public:
  // `moxfremd --root ROOT ARGS...` (each word one argument, no shell).
  CliProcess(const std::filesystem::path& root, const std::vector<std::string>& args);
  ~CliProcess();  // kills and reaps a process still running
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  bool Started() const { return m_pid > 0; }
  // SIGKILL, then reaped.
  void Kill();
  // Waits up to `deadline` for the end (then kills it: timedOut); rc -1 when
  // it did not exit by itself.
  CliResult Wait(std::chrono::steady_clock::time_point deadline);
  std::string Out() const;

 private:
  pid_t m_pid = -1;
  std::filesystem::path m_out, m_err;
};

// Polls `done` every 10 ms until it is true or the deadline passes; its last answer.
bool WaitUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline);

}  // namespace testkit
