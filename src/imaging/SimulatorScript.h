// The demo's stand-ins for installed imaging programs: a program file under
// the root (a Windows path such as C:\Programme\X\x.exe) that is a small
// script running a simulator shipped with the library, with this root and
// fixed arguments.
#pragma once
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/Result.h"

namespace imaging {

struct SimulatorScript {
  std::string program;                 // Windows path of the program file to write
  std::filesystem::path simulator;     // the shipped simulator; empty: nothing is written
  std::vector<std::pair<std::string, std::string>> environment;  // besides MOXFREMD_ROOT
  std::vector<std::string> arguments;  // before the ones the script is called with
  std::string processName;             // argv[0] the simulator runs under (empty: its own)
};

// Writes the script (folder made, executable). Without a simulator nothing
// is written: the program stays registered but cannot be found.
support::Status WriteSimulatorScript(const SimulatorScript& script);

}  // namespace imaging
