// A "Windows program" of the workstation root that is really a program of
// this machine: a small shell script at the mapped place of a Windows path
// that runs a native program (a simulator shipped with the library) with the
// root and further environment variables set and fixed arguments first.
// `moxfremd init --demo` registers simulators this way, so the system's
// Windows command lines start them.
#pragma once
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/Result.h"

namespace compat {

struct ProgramScript {
  std::string windowsExe;             // Windows path of the program file to write
  std::filesystem::path program;      // the native program; empty: nothing is written
  std::vector<std::pair<std::string, std::string>> environment;  // besides MOXFREMD_ROOT (UTF-8)
  std::vector<std::string> arguments;  // before the ones the script is called with
  std::string processName;             // argv[0] the program runs under (empty: its own)
  std::filesystem::path output = {};   // appends stdout and stderr, stdin from /dev/null (empty: inherited)
};

// Set by this library's process launcher for every program it starts: the
// plug-in folder of the running install (InstallDirs.h).
inline constexpr const char* kHostPluginDirVariable = "MOXFREMD_HOST_PLUGIN_DIR";

// Writes the script at MapPath(windowsExe) (folders made, executable):
// MOXFREMD_ROOT=<absolute root> NAME=VALUE... exec [-a NAME] <program> ARGS... "$@"
// [</dev/null >>OUTPUT 2>&1], everything quoted for the shell. Without a program nothing is written: the
// Windows program stays registered but cannot be found. When <program> is
// gone (the install was moved or replaced since the root was made), the
// script runs the program of the same name in $MOXFREMD_HOST_PLUGIN_DIR; when
// that is missing too it says so on stderr and exits with 127.
support::Status InstallProgramScript(const ProgramScript& script);

// The native program a script written by InstallProgramScript runs; empty
// when `file` is no such script (a real program, or missing).
std::filesystem::path ProgramScriptTarget(const std::filesystem::path& file);

}  // namespace compat
