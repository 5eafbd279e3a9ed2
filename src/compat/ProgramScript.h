// A "Windows program" of the workstation root that is really a program of
// this machine: a small shell script at the mapped place of a Windows path
// that runs a native program (a simulator) with the root and further
// environment variables set. `moxfremd init --demo` registers simulators
// this way, so the system's Windows command lines start them.
#pragma once
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/Result.h"

namespace compat {

// Writes the script at MapPath(windowsExe) (folders made, executable):
// MOXFREMD_ROOT=<root> NAME=VALUE... exec <program> "$@". Values are native
// text (UTF-8); everything is quoted for the shell.
support::Status InstallProgramScript(const std::string& windowsExe, const std::filesystem::path& program,
                                     const std::vector<std::pair<std::string, std::string>>& environment = {});

}  // namespace compat
