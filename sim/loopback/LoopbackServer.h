// The frame of every HTTP simulator: a cpp-httplib server bound to 127.0.0.1
// only, on a given port or a free one, that
// - writes the port it listens on to a file (written whole, then renamed, so a
//   reader never sees a half-written number) as soon as it accepts connections,
//   and removes the file when it stops;
// - appends one line per request to a log file: "METHOD PATH STATUS" (never
//   headers or bodies, which may carry passwords);
// - stops cleanly on SIGTERM or SIGINT.
//
// Common command-line options of the simulators, parsed here:
//   --port N        listen on N (default 0: a free port chosen by the system)
//   --port-file F   write the port to F
//   --log F         the request log
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

namespace moxsim {

struct LoopbackOptions {
  int port = 0;
  std::filesystem::path portFile;
  std::filesystem::path logFile;
  // Written after the port line (a token, say); the port file is then
  // readable by its owner only.
  std::string portFileExtra;
};

// The command line: the common options taken out, everything else in `rest`
// in order; `ok` false (with `error`) for a missing or bad value.
struct CommandLine {
  LoopbackOptions options;
  std::vector<std::string> rest;
  std::string error;
  bool ok = true;
};
CommandLine ParseCommandLine(int argc, char** argv);

// Prints "usage: PROGRAM_AND_OWN_OPTIONS [--port N] [--port-file F] [--log F]"
// (with ": error" when there is one) to stderr and returns 2, the exit code.
int UsageError(const char* programAndOwnOptions, const std::string& error);

// Serves `server` on 127.0.0.1 until SIGTERM/SIGINT. Returns the process exit
// code: 0 after a clean stop, 1 when the port cannot be bound or the port file
// cannot be written (reason on stderr). Call it from main before any thread
// is started, so the signals reach the waiting thread.
int ServeLoopback(httplib::Server& server, const LoopbackOptions& options);

// True once a stop was asked for: handlers that hold an answer back (slow or
// silent services) poll it so that the simulator stops at once.
bool StopRequested();

// Sleeps up to `ms` milliseconds in short slices, returning early on a stop.
void SleepUnlessStopped(long ms);

// Appends one line to the request log (a no-op without --log).
void LogLine(const std::string& line);

}  // namespace moxsim
