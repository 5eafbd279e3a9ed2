/*
 * Forwards process starting and shell opening to the launcher and opener of the current services
 * bundle. It also waits for a process in slices with a pump between them, and passes process
 * listing and opening to the posix helpers.
 */
#include "compat/Process.h"

#include <algorithm>

#include "compat/LastError.h"
#include "compat/Services.h"
#include "compat/posix/PosixProcess.h"

namespace compat {

IProcessLauncher& Processes() { return *CurrentServices().processes; }
IShellOpener& Shell() { return *CurrentServices().shell; }

unsigned WinExec(const char* commandLine, unsigned) {
  if (!commandLine) return ERROR_FILE_NOT_FOUND;
  auto p = Processes().Start(ProcessStart{commandLine, {}});
  // Any started process gives 33, which is above 31; the show-window argument is ignored.
  return p ? 33 : ERROR_FILE_NOT_FOUND;
}

bool WaitWithPump(IProcess& process, std::chrono::milliseconds timeout, const std::function<void()>& pump,
                  std::chrono::milliseconds slice) {
  // A zero or negative slice would make the loop spin, so it is raised to 1 ms.
  if (slice <= std::chrono::milliseconds::zero()) slice = std::chrono::milliseconds(1);
  const bool infinite = timeout < std::chrono::milliseconds::zero();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto step = slice;
    if (!infinite) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      // After the deadline one last zero-timeout check still counts a process that ended during
      // the final pump. For a 1200 ms timeout the slices are 500, 500 and 200.
      if (left <= std::chrono::milliseconds::zero()) return process.Wait(std::chrono::milliseconds(0));
      step = std::min(step, left);
    }
    if (process.Wait(step)) return true;
    // The pump runs only after a slice in which the process did not end.
    if (pump) pump();
  }
}

std::vector<ProcessEntry> ListProcesses() { return posix::ReadProcessList(); }

std::shared_ptr<IProcess> OpenProcess(int processId) { return posix::OpenProcessById(processId); }

}  // namespace compat
