// Runs the moxfremd CLI of this build as a child process on a workstation root.
#pragma once
#include <filesystem>
#include <string>

namespace testkit {

struct CliResult {
  int rc = -1;      // exit code, -1 when the program did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

// `moxfremd --root ROOT ARGS`; ARGS is given to the shell as it is, so quote
// paths with single quotes.
CliResult RunCli(const std::filesystem::path& root, const std::string& args);

}  // namespace testkit
