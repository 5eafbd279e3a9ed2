// Locating files the build produces next to the programs (simulators and
// plug-ins that `moxfremd init` installs into a root).
#pragma once
#include <filesystem>
#include <initializer_list>

namespace compat {

// The file named by the environment variable envVar when set; else the first
// of the relative names that exists beside the running program, one folder
// above it, or under MOXFREMD_BIN_DIR. Empty when none exists.
std::filesystem::path FindBuiltFile(const char* envVar, std::initializer_list<const char*> relativeNames);

}  // namespace compat
