// Processes: the stand-in for CreateProcess, WinExec and ShellExecute.
// Programs are started from one Windows command line (split by CommandLine.h);
// the program path, when it is a Windows path, is mapped into the workstation
// root (PathMap.h). The launcher and the shell opener are seams of the
// services bundle; tests install recording fakes (testkit/FakeProcesses.h).
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/Result.h"

namespace compat {

constexpr std::chrono::milliseconds kWaitInfinite{-1};

// A started process. Dropping the last reference does not end the process.
class IProcess {
 public:
  virtual ~IProcess() = default;
  // True when the process has ended within the timeout (kWaitInfinite: no limit).
  virtual bool Wait(std::chrono::milliseconds timeout) = 0;
  // The exit code once the process has ended (a process ended by a signal
  // reports 128 + the signal number).
  virtual std::optional<int> ExitCode() = 0;
  virtual int Id() const = 0;
};

struct ProcessStart {
  std::string commandLine;       // CP1252, Windows rules
  std::string currentDirectory;  // Windows or native path; empty: the caller's
};

class IProcessLauncher {
 public:
  virtual ~IProcessLauncher() = default;
  // Starts the program; an error when it cannot be started (missing program,
  // empty command line, bad directory).
  virtual support::Result<std::shared_ptr<IProcess>> Start(const ProcessStart& start) = 0;
};

class IShellOpener {
 public:
  virtual ~IShellOpener() = default;
  // ShellExecute: "open" hands the file or URL to the desktop's opener;
  // "runas" starts `file` with `parameters` (there is no elevation here, the
  // program runs as the caller) and returns its process. Other verbs are
  // Errc::Unsupported.
  virtual support::Result<std::shared_ptr<IProcess>> Execute(const std::string& verb, const std::string& file,
                                                             const std::string& parameters,
                                                             const std::string& directory) = 0;
};

// The launchers of the current services bundle.
IProcessLauncher& Processes();
IShellOpener& Shell();

// WinExec: starts without waiting. Above 31 on success, 2 (file not found)
// when the program could not be started.
unsigned WinExec(const char* commandLine, unsigned showWindow);

// Waits for the process in slices, calling `pump` between slices so that a
// modal loop keeps its timers and messages going. True when the process
// ended within `timeout` (kWaitInfinite: no limit).
bool WaitWithPump(IProcess& process, std::chrono::milliseconds timeout, const std::function<void()>& pump,
                  std::chrono::milliseconds slice = std::chrono::milliseconds(500));

struct ProcessEntry {
  int id = 0;
  std::string name;  // the program's file name, e.g. "scan32.exe"
};
// The processes running on the machine.
std::vector<ProcessEntry> ListProcesses();

// OpenProcess with SYNCHRONIZE: a running process of the machine (our child
// or not) to wait for; null when there is none with that id. Its exit code is
// not known (-1 once it has ended).
std::shared_ptr<IProcess> OpenProcess(int processId);

}  // namespace compat
