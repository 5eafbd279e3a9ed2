// The trace file on disk: appending one line, and rotating the file at its
// size limit.
//
// When a line would take the file beyond the limit, the file becomes
// generation 1 ("moxfremd.log.1"), the older generations move up by one
// (.1 -> .2 ...), the one beyond the kept count is dropped, and the line
// starts a new file. A line is never cut: one longer than the limit fills a
// file of its own.
//
// Several processes trace into one file. Every append, with its rotation,
// runs under the named lock "trace <file name>" (compat/NamedLock.h): two
// processes never both rotate, and no line is split, mixed with another or
// written into a generation being dropped. When the lock cannot be had
// within two seconds (a holder stopped in a debugger), the line is still
// appended, without rotating.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "host/Workstation.h"

namespace host {

struct TraceRotation {
  static constexpr std::uint64_t kDefaultMaxBytes = 10 * 1024 * 1024;
  static constexpr int kDefaultGenerations = 5;

  std::uint64_t maxBytes = kDefaultMaxBytes;  // 0: no limit, the file only grows
  int generations = kDefaultGenerations;       // 0: a full file is dropped
};

// The workstation settings (host/Workstation.h) "TraceMaxSizeKB" (0 to
// 4194304, i.e. up to 4 GB; default 10240 = 10 MB; 0: no limit) and
// "TraceGenerations" (0 to 99, default 5). A missing or bad value gives the
// default.
inline constexpr MoxMachineNumber kTraceMaxSizeKB{"TraceMaxSizeKB", TraceRotation::kDefaultMaxBytes / 1024, 0,
                                                  4 * 1024 * 1024};
inline constexpr MoxMachineNumber kTraceGenerations{"TraceGenerations", TraceRotation::kDefaultGenerations, 0, 99};
TraceRotation ReadTraceRotation();
// The threshold of host/Trace.h: "TraceLevel" (default 1; 0 writes nothing).
inline constexpr MoxMachineNumber kTraceLevel{"TraceLevel", 1, 0, 2147483647};

// The trace file of the root: <log folder>\moxfremd.log, mapped.
std::filesystem::path TraceFilePath();

// Appends `line` (with its line end) to the native file `file`, creating the
// file and its folder when missing and rotating first when needed. Tracing
// never fails its caller: a file that cannot be renamed keeps growing, a
// line that cannot be written is dropped silently.
void AppendTraceLine(const std::filesystem::path& file, std::string_view line, const TraceRotation& rotation);

}  // namespace host
