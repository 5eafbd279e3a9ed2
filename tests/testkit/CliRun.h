// Runs the moxfremd CLI of this build as a child process on a workstation root.
#pragma once
#include <chrono>
#include <filesystem>
#include <string>

namespace testkit {

struct CliResult {
  int rc = -1;      // exit code, -1 when the program did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
  bool timedOut = false;  // killed at the deadline
};

// `moxfremd --root ROOT ARGS`; ARGS is given to the shell as it is, so quote
// paths with single quotes. A run still going after `deadline` is killed, so
// a hanging program fails its test instead of stopping the suite.
CliResult RunCli(const std::filesystem::path& root, const std::string& args,
                 std::chrono::seconds deadline = std::chrono::seconds(120));

// `moxfremd ARGS` (no --root added) run from the folder `workDir`, for
// relative roots and roots that must stay untouched; its stderr is kept in a
// temporary file outside them.
CliResult RunCliIn(const std::filesystem::path& workDir, const std::string& args,
                   std::chrono::seconds deadline = std::chrono::seconds(120));

}  // namespace testkit
