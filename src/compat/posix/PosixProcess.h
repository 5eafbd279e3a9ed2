// The real process seams: posix_spawn for the launcher, xdg-open for the
// shell's "open", /proc for the process list.
#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "compat/Process.h"

namespace compat::posix {

std::shared_ptr<IProcessLauncher> MakeProcessLauncher();
// Starts "runas" programs through `launcher`.
std::shared_ptr<IShellOpener> MakeShellOpener(std::shared_ptr<IProcessLauncher> launcher);
std::vector<ProcessEntry> ReadProcessList();

// The id of the calling process.
int CurrentProcessId();

// The start time of a running process (clock ticks since boot, field 22 of
// /proc/<pid>/stat): together with the id it names one process, also after
// the id has been reused. Nothing when there is no such process or it has
// ended (a zombie not yet reaped counts as ended).
std::optional<unsigned long long> ProcessStartTime(int pid);

// A process that need not be our child, to wait for its end (pidfd_open and
// poll; where the kernel lacks it, /proc is looked at every 20 ms). Null when
// there is no such process. Its exit code is not known: ExitCode() gives -1
// once it has ended.
std::shared_ptr<IProcess> OpenProcessById(int pid);

}  // namespace compat::posix
