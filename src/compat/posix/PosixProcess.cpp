/*
 * Starts programs with posix_spawn, opens files and URLs through xdg-open, and lists and watches
 * processes through /proc. A command line is split, converted from the ANSI code page to UTF-8,
 * and a Windows-style program path is mapped to a local one before spawning. The child gets this
 * environment with the plug-in folder variable set anew. Spawned children are PosixProcess
 * objects, which reap them with waitpid. Any other process is a ForeignProcess, which watches a
 * pidfd or compares start times from /proc/<pid>/stat, so a reused id is not taken for the same
 * process.
 */
#include "compat/posix/PosixProcess.h"

#include <signal.h>
#include <spawn.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <thread>

#include "compat/CommandLine.h"
#include "compat/InstallDirs.h"
#include "compat/PathMap.h"
#include "compat/ProgramScript.h"
#include "support/CodePage.h"
#include "support/Number.h"

extern char** environ;

namespace compat::posix {
namespace {

// m_mutex serialises the waitpid calls and guards m_exit, which is set once the child has been
// reaped.
class PosixProcess : public IProcess {
 public:
  explicit PosixProcess(pid_t pid) : m_pid(pid) {}
  ~PosixProcess() override {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Once the child is reaped, destruction does nothing. Otherwise a detached thread blocks in
    // waitpid, so the child is reaped whenever it ends and the destructor does not block.
    if (m_exit) return;
    // Not waited for: reap it in the background so no zombie is left.
    pid_t pid = m_pid;
    std::thread([pid] {
      int status;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }

  bool Wait(std::chrono::milliseconds timeout) override {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_exit) return true;
        int status = 0;
        // A negative timeout waits without limit in one blocking waitpid; any other timeout polls
        // with WNOHANG.
        pid_t r = ::waitpid(m_pid, &status, timeout < std::chrono::milliseconds::zero() ? 0 : WNOHANG);
        if (r == m_pid) {
          // A death by signal is encoded as 128 plus the signal: SIGKILL (9) gives 137.
          m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
          return true;
        }
        if (r < 0 && errno != EINTR) {
          m_exit = -1;  // not our child any more; nothing to wait for
          return true;
        }
      }
      // The loop polls every 2 ms until the deadline. The mutex is released while sleeping, so
      // other callers can take it.
      if (timeout >= std::chrono::milliseconds::zero() && std::chrono::steady_clock::now() >= deadline) return false;
      if (timeout >= std::chrono::milliseconds::zero()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  std::optional<int> ExitCode() override {
    // A zero timeout reaps the child if it has ended; while it runs, m_exit stays empty.
    Wait(std::chrono::milliseconds(0));
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_exit;
  }

  int Id() const override { return m_pid; }

 private:
  pid_t m_pid;
  std::mutex m_mutex;
  std::optional<int> m_exit;
};

bool IsWindowsPath(const std::string& p) {
  // Anything IsDrivePath accepts, a leading double backslash, or any backslash counts: "bin\\tool"
  // does, "/usr/bin/x" does not.
  return IsDrivePath(p) || (p.size() > 1 && p[0] == '\\' && p[1] == '\\') || p.find('\\') != std::string::npos;
}

// This process's environment, plus where this library's plug-ins are now:
// the program files of a root find their simulator there when the install
// has moved since the root was made (see ProgramScript.h).
std::vector<std::string> ChildEnvironment() {
  const std::string prefix = std::string(kHostPluginDirVariable) + "=";
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) env.emplace_back(*e);
  const std::filesystem::path plugins = PluginDir();
  if (!plugins.empty()) env.push_back(prefix + plugins.string());
  return env;
}

class PosixLauncher : public IProcessLauncher {
 public:
  support::Result<std::shared_ptr<IProcess>> Start(const ProcessStart& start) override {
    std::vector<std::string> args = CommandLineToArgv(start.commandLine);
    if (args.empty() || args[0].empty())
      return support::MakeError(support::Errc::InvalidArgument, "empty command line");
    std::vector<std::string> utf8;
    // The command line is split on its ANSI text, and each argument is then converted to UTF-8.
    for (const auto& a : args) utf8.push_back(support::AnsiToUtf8(a));
    bool search = false;
    // A Windows path is mapped and run as given, and a name containing '/' is run as it is. Only a
    // bare name searches PATH.
    if (IsWindowsPath(args[0])) {
      utf8[0] = MapPath(args[0]).string();
    } else {
      search = args[0].find('/') == std::string::npos;  // a bare name: look along PATH
    }
    std::vector<char*> argv;
    // argv points into utf8, which must live until the spawn.
    for (auto& a : utf8) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string dir;
    if (!start.currentDirectory.empty()) {
      dir = MapPath(start.currentDirectory).string();
      // The child changes to dir before exec, so dir must live until the spawn.
      posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    }
    std::vector<std::string> envText = ChildEnvironment();
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns its error rather than setting errno.
    int rc = search ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data())
                    : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // ENOENT means the program was not found and maps to NotFound.
    if (rc != 0)
      return support::MakeError(rc == ENOENT ? support::Errc::NotFound : support::Errc::Io,
                                "cannot start " + utf8[0] + ": " + std::strerror(rc), rc);
    return std::shared_ptr<IProcess>(std::make_shared<PosixProcess>(pid));
  }
};

// Tries the PATH entries in order and returns the first executable match. An empty entry means the
// current folder: "/usr/bin::/bin" tries "/usr/bin/name", "./name", then "/bin/name".
std::string FindOnPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    size_t colon = p.find(':', start);
    std::string dir = p.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string::npos) return {};
    start = colon + 1;
  }
}

class PosixShell : public IShellOpener {
 public:
  explicit PosixShell(std::shared_ptr<IProcessLauncher> launcher) : m_launcher(std::move(launcher)) {}

  support::Result<std::shared_ptr<IProcess>> Execute(const std::string& verb, const std::string& file,
                                                     const std::string& parameters,
                                                     const std::string& directory) override {
    if (file.empty()) return support::MakeError(support::Errc::InvalidArgument, "no file to execute");
    // runas starts the file directly through the launcher: the file is quoted and followed by the
    // parameters as given.
    if (NamesEqualNoCase(verb, "runas")) {
      std::string cmd = "\"" + file + "\"";
      if (!parameters.empty()) cmd += " " + parameters;
      return m_launcher->Start(ProcessStart{cmd, directory});
    }
    if (verb.empty() || NamesEqualNoCase(verb, "open")) {
      std::string opener = FindOnPath("xdg-open");
      if (opener.empty())
        return support::MakeError(support::Errc::Unsupported, "no desktop opener (xdg-open) on this machine");
      // A URL or mailto: is passed on unchanged. A path is mapped to a local one and converted
      // back to the ANSI code page, because the launcher converts the command line to UTF-8.
      bool isUrl = file.find("://") != std::string::npos || file.rfind("mailto:", 0) == 0;
      std::string target = isUrl ? file : support::Utf8ToAnsi(MapPath(file).string());
      return m_launcher->Start(ProcessStart{QuoteArgument(opener) + " " + QuoteArgument(target), directory});
    }
    return support::MakeError(support::Errc::Unsupported, "shell verb '" + verb + "' is not supported");
  }

 private:
  std::shared_ptr<IProcessLauncher> m_launcher;
};

}  // namespace

std::shared_ptr<IProcessLauncher> MakeProcessLauncher() { return std::make_shared<PosixLauncher>(); }

std::shared_ptr<IShellOpener> MakeShellOpener(std::shared_ptr<IProcessLauncher> launcher) {
  return std::make_shared<PosixShell>(std::move(launcher));
}

std::vector<ProcessEntry> ReadProcessList() {
  std::vector<ProcessEntry> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    std::string name = entry.path().filename().string();
    // Only numeric entries in /proc are processes.
    auto pid = support::ParseInteger(name, 1, std::numeric_limits<int>::max());
    if (!pid) continue;
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    std::string argv0;
    // cmdline holds NUL-separated arguments, so the first piece is argv[0]. When it is empty, comm
    // gives the name.
    std::getline(in, argv0, '\0');
    if (argv0.empty()) {
      std::ifstream comm(entry.path() / "comm");
      std::getline(comm, argv0);
    }
    if (argv0.empty()) continue;  // ended while the list was read
    // Only the last path component is kept: "/usr/bin/bash" gives "bash".
    size_t cut = argv0.find_last_of("/\\");
    if (cut != std::string::npos) argv0 = argv0.substr(cut + 1);
    out.push_back(ProcessEntry{static_cast<int>(*pid), support::Utf8ToAnsi(argv0)});
  }
  return out;
}

}  // namespace compat::posix

namespace compat::posix {

int CurrentProcessId() { return static_cast<int>(::getpid()); }

std::optional<unsigned long long> ProcessStartTime(int pid) {
  if (pid <= 0) return std::nullopt;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat", std::ios::binary);
  std::string stat;
  if (!std::getline(in, stat)) return std::nullopt;
  // "pid (comm) state ppid ...": comm may hold blanks and ')', so the fields
  // are counted from the last ')'.
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  fields >> field;  // field 3, the state
  // Z is a zombie and X or x is dead; all of them count as ended.
  if (field.empty() || field == "Z" || field == "X" || field == "x") return std::nullopt;
  // Counting from field 4 after the state, the loop stops at field 22, the start time. A shorter
  // line yields nothing.
  for (int i = 4; i <= 22 && fields >> field; ++i) {
    if (i == 22) {
      auto start = support::ParseInteger(field, 0);
      return start ? std::optional<unsigned long long>(*start) : std::nullopt;
    }
  }
  return std::nullopt;
}

namespace {

// A process that is not (necessarily) our child: its end is seen through a
// pidfd (readable when the process has ended), else by looking at /proc.
class ForeignProcess : public IProcess {
 public:
  ForeignProcess(int pid, unsigned long long start, int pidfd) : m_pid(pid), m_start(start), m_fd(pidfd) {}
  ~ForeignProcess() override {
    if (m_fd >= 0) ::close(m_fd);
  }

  bool Wait(std::chrono::milliseconds timeout) override {
    if (m_fd >= 0) {
      pollfd p{m_fd, POLLIN, 0};
      // A negative timeout makes poll wait without limit.
      int ms = timeout < std::chrono::milliseconds::zero() ? -1 : static_cast<int>(timeout.count());
      int r;
      while ((r = ::poll(&p, 1, ms)) < 0 && errno == EINTR) {
      }
      // poll returns 1 when the pidfd is readable, which means the process has ended.
      return r != 0;  // an error counts as ended: there is nothing left to wait for
    }
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (Ended()) return true;
      if (timeout >= std::chrono::milliseconds::zero() && std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  std::optional<int> ExitCode() override {
    if (!Wait(std::chrono::milliseconds(0))) return std::nullopt;
    // A non-child's exit status is not read, so every ended process gives -1.
    return -1;
  }

  int Id() const override { return m_pid; }

 private:
  // A start time that differs, or is missing, means the process seen at open is gone, even if its
  // id now names another process.
  bool Ended() const { return ProcessStartTime(m_pid) != m_start; }

  int m_pid;
  unsigned long long m_start;
  int m_fd;
};

}  // namespace

std::shared_ptr<IProcess> OpenProcessById(int pid) {
  auto start = ProcessStartTime(pid);
  // No start time means there is no such process or it is already a zombie.
  if (!start) return nullptr;
  int fd = -1;
#ifdef SYS_pidfd_open
  // On failure fd stays -1, and Wait then polls /proc instead.
  fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#endif
  // The id may have been reused between the two looks: only the process
  // that was seen first is waited for.
  if (ProcessStartTime(pid) != start) {
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  return std::make_shared<ForeignProcess>(pid, *start, fd);
}

}  // namespace compat::posix
