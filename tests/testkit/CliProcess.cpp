/*
 * Starts the CLI with posix_spawn, with stdin from /dev/null and stdout and stderr redirected into
 * per-instance files under the root. Wait polls for the exit up to a deadline and then reads both
 * files. Kill, also run by the destructor, sends SIGKILL and reaps.
 */
#include "testkit/CliProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <thread>

#include "testkit/TestRoot.h"

extern char** environ;

namespace testkit {

CliProcess::CliProcess(const std::filesystem::path& root, const std::vector<std::string>& args) {
  // Numbers the output files so that several background processes under one root each get files of
  // their own.
  static std::atomic<int> counter{0};
  const std::string stem = "cli-background-" + std::to_string(++counter);
  m_out = root / (stem + ".out");
  m_err = root / (stem + ".err");
  std::vector<std::string> words{CliPath().string(), "--root", root.string()};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // A failed spawn leaves m_pid at -1. Started then reports false, and Wait and Kill do nothing to
  // a process.
  if (posix_spawn(&m_pid, argv[0], &files, nullptr, argv.data(), environ) != 0) m_pid = -1;
  posix_spawn_file_actions_destroy(&files);
}

CliProcess::~CliProcess() { Kill(); }

void CliProcess::Kill() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGKILL);
  waitpid(m_pid, nullptr, 0);
  m_pid = -1;
}

CliResult CliProcess::Wait(std::chrono::steady_clock::time_point deadline) {
  CliResult r;
  int status = 0;
  pid_t done = 0;
  while (m_pid > 0 && (done = waitpid(m_pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Still running at the deadline: it is killed and timedOut is set, while rc keeps CliResult's
  // default.
  if (m_pid > 0 && done == 0) {
    Kill();
    r.timedOut = true;
  } else if (done == m_pid) {
    m_pid = -1;
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  r.out = Out();
  r.err = ReadFileBytes(m_err);
  return r;
}

std::string CliProcess::Out() const { return ReadFileBytes(m_out); }

bool WaitUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    // Checked before the deadline, so a condition already true succeeds even when the deadline has
    // passed.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace testkit
