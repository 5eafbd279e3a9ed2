// The real process seams: posix_spawn for the launcher, xdg-open for the
// shell's "open", /proc for the process list.
#pragma once
#include <memory>
#include <vector>

#include "compat/Process.h"

namespace compat::posix {

std::shared_ptr<IProcessLauncher> MakeProcessLauncher();
// Starts "runas" programs through `launcher`.
std::shared_ptr<IShellOpener> MakeShellOpener(std::shared_ptr<IProcessLauncher> launcher);
std::vector<ProcessEntry> ReadProcessList();

}  // namespace compat::posix
