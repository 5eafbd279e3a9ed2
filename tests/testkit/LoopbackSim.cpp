/*
 * Starts a simulator program with posix_spawn and learns its port from a file it writes once
 * listening. The constructor spawns the program and polls the port file until the deadline, the
 * child's early exit, or a readable port. The destructor stops and reaps the child, and Url builds
 * request addresses from the port.
 */
#include "testkit/LoopbackSim.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "testkit/TestRoot.h"

// The spawned program gets the test process's environment, including variables a ScopedEnv has
// set.
extern char** environ;

namespace testkit {
namespace {

using Clock = std::chrono::steady_clock;

int ReadPort(const std::filesystem::path& file) {
  std::string text = ReadFileBytes(file);
  // A port file without its trailing newline may be half written, so it counts as absent; "8080\n"
  // gives 8080.
  if (text.empty() || text.back() != '\n') return 0;  // not there, or not written whole
  try {
    return std::stoi(text);
  } catch (...) {
    // Unparsable text also gives 0, which keeps the caller polling.
    return 0;
  }
}

// Waits for the child's end until `until`; true when it was reaped.
bool Reap(pid_t pid, Clock::time_point until) {
  while (Clock::now() < until) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

LoopbackSim::LoopbackSim(const std::filesystem::path& program, std::vector<std::string> args,
                         const std::filesystem::path& folder, std::chrono::milliseconds deadline)
    : m_folder(folder), m_portFile(folder / "port") {
  std::filesystem::create_directories(folder);
  // Removing an earlier port file keeps the wait below from reading a port left by a previous run.
  std::filesystem::remove(m_portFile);
  args.insert(args.begin(), program.string());
  args.insert(args.end(), {"--port-file", m_portFile.string(), "--log", LogFile().string()});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // posix_spawn takes argv[0] as a path and does not search PATH, so the program path must be
  // usable as given.
  if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    m_pid = -1;
    return;
  }
  auto until = Clock::now() + deadline;
  while (Clock::now() < until && (m_port = ReadPort(m_portFile)) == 0) {
    // Reaps a child that exited before writing the port, so the destructor has nothing left to
    // stop.
    if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {  // died before listening
      m_pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

LoopbackSim::~LoopbackSim() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  // Gives the simulator 10 seconds to stop on SIGTERM before killing it and waiting without limit.
  if (!Reap(m_pid, Clock::now() + std::chrono::seconds(10))) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
}

std::string LoopbackSim::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

}  // namespace testkit
