#include "LoopbackServer.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

namespace moxsim {
namespace {

std::atomic<bool> g_stop{false};
std::mutex g_logMutex;
std::filesystem::path g_logFile;

// At most five digits keep std::stoi in range; 0 passes and means a free port, while 70000 fails
// the upper bound.
bool ParsePort(const std::string& text, int& port) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  port = std::stoi(text);
  return port <= 65535;
}

// With extra content, the temporary file is narrowed to owner read and write before anything is
// written into it. The rename then replaces the file in one step.
bool WritePortFile(const std::filesystem::path& file, int port, const std::string& extra) {
  std::filesystem::path temp = file;
  temp += ".tmp";
  std::error_code ec;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!extra.empty())
      std::filesystem::permissions(temp, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
    if (ec) return false;
    out << port << "\n" << extra;
    if (!out.flush()) return false;
  }
  std::filesystem::rename(temp, file, ec);
  return !ec;
}

// Waits for SIGTERM/SIGINT (blocked in every thread) and stops the server.
std::thread StartSignalWatcher(httplib::Server& server, sigset_t signals) {
  // server is captured by reference, so the thread must end before server does; ServeLoopback
  // joins it.
  return std::thread([&server, signals] {
    int sig = 0;
    sigwait(&signals, &sig);
    g_stop = true;
    server.stop();
  });
}

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine c;
  // Stops at the first error. For "--log a.log --config x.ini", logFile becomes a.log and rest
  // holds "--config" and "x.ini".
  for (int i = 1; i < argc && c.ok; ++i) {
    std::string arg = argv[i];
    if (arg != "--port" && arg != "--port-file" && arg != "--log") {
      c.rest.push_back(arg);
    } else if (i + 1 >= argc) {
      c.ok = false, c.error = arg + " needs a value";
    } else if (std::string value = argv[++i]; arg == "--port") {
      if (!ParsePort(value, c.options.port)) c.ok = false, c.error = "bad port: " + value;
    } else {
      (arg == "--log" ? c.options.logFile : c.options.portFile) = value;
    }
  }
  return c;
}

int UsageError(const char* programAndOwnOptions, const std::string& error) {
  std::fprintf(stderr, "usage: %s [--port N] [--port-file F] [--log F]%s%s\n", programAndOwnOptions,
               error.empty() ? "" : ": ", error.c_str());
  return 2;
}

int ServeLoopback(httplib::Server& server, const LoopbackOptions& options) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  // Threads started afterwards inherit this mask, so the signals stay pending until the watcher's
  // sigwait takes them.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  g_logFile = options.logFile;
  server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    LogLine(req.method + " " + req.path + " " + std::to_string(res.status));
  });
  int port = options.port;
  if (port == 0) port = server.bind_to_any_port("127.0.0.1");
  else if (!server.bind_to_port("127.0.0.1", port)) port = -1;
  if (port <= 0) return std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", options.port), 1;
  if (!options.portFile.empty() && !WritePortFile(options.portFile, port, options.portFileExtra))
    return std::fprintf(stderr, "cannot write %s\n", options.portFile.c_str()), 1;
  std::thread watcher = StartSignalWatcher(server, signals);
  server.listen_after_bind();
  // When listening ended without a signal, the watcher is still in sigwait, and sending it SIGTERM
  // lets join return.
  if (!g_stop) pthread_kill(watcher.native_handle(), SIGTERM);
  watcher.join();
  std::error_code ec;
  if (!options.portFile.empty()) std::filesystem::remove(options.portFile, ec);
  return 0;
}

bool StopRequested() { return g_stop; }

void SleepUnlessStopped(long ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!g_stop && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// The lock keeps lines from concurrent handlers from interleaving; the file is reopened for each
// line.
void LogLine(const std::string& line) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  if (g_logFile.empty()) return;
  std::ofstream(g_logFile, std::ios::app | std::ios::binary) << line << "\n";
}

}  // namespace moxsim
