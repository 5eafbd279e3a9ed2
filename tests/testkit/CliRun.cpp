/*
 * Runs a CLI command line through the shell, collecting standard output from a pipe and standard
 * error from a file that the shell redirects it into. RunCli and RunCliIn only build the command
 * string; RunShell runs it and fills a CliResult. Each command is prefixed with coreutils
 * `timeout`, so a hung program ends with a known exit code instead of blocking the suite.
 */
#include "testkit/CliRun.h"

#include <sys/wait.h>

#include <cstdio>

#include "testkit/TestRoot.h"

namespace testkit {

namespace {

CliResult RunShell(const std::string& cmd, const std::filesystem::path& errFile) {
  // coreutils' timeout exits with 124 when it had to stop the program.
  constexpr int kTimedOut = 124;
  CliResult r;
  // If the pipe cannot be opened, the result keeps its defaults: rc -1, empty output and error,
  // not timed out.
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  // Reads to end of file, so this blocks until the child closes its stdout, which usually means
  // until it exits.
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int st = pclose(p);
  r.rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.timedOut = r.rc == kTimedOut || r.rc == 128 + 9;  // 137: killed after the grace time
  // The redirected stderr file is complete only after pclose has waited for the shell; a missing
  // file yields an empty string.
  r.err = ReadFileBytes(errFile);
  return r;
}

std::string Timeout(std::chrono::seconds deadline) {
  // With a deadline of 60s this gives "timeout -k 5 60 ": TERM at 60 seconds, then KILL 5 seconds
  // later if the program is still running.
  return "timeout -k 5 " + std::to_string(deadline.count()) + " ";
}

}  // namespace

CliResult RunCli(const std::filesystem::path& root, const std::string& args, std::chrono::seconds deadline) {
  const std::filesystem::path errFile = root / "cli-stderr.txt";
  return RunShell(Timeout(deadline) + CliPath().string() + " --root '" + root.string() + "' " + args + " 2>'" +
                      errFile.string() + "'",
                  errFile);
}

CliResult RunCliIn(const std::filesystem::path& workDir, const std::string& args, std::chrono::seconds deadline) {
  // The stderr file goes in its own temporary folder so a root that must stay untouched gets no
  // extra file; RunShell has read it before errDir is removed on return.
  TempDir errDir;
  const std::filesystem::path errFile = errDir.path() / "stderr.txt";
  return RunShell("cd '" + workDir.string() + "' && " + Timeout(deadline) + CliPath().string() + " " + args + " 2>'" +
                      errFile.string() + "'",
                  errFile);
}

}  // namespace testkit
