#include "host/TraceFile.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "compat/NamedLock.h"
#include "compat/PathMap.h"
#include "compat/posix/AtomicFile.h"
#include "host/Paths.h"
#include "host/Workstation.h"

namespace host {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds kLockWait{2};
constexpr std::int64_t kMaxGenerations = kTraceGenerations.max;

fs::path Generation(const fs::path& file, int n) {
  fs::path p = file;
  p += "." + std::to_string(n);
  return p;
}

bool WouldExceed(const fs::path& file, std::uint64_t adding, std::uint64_t maxBytes) {
  if (maxBytes == 0) return false;
  std::error_code ec;
  const std::uint64_t size = fs::file_size(file, ec);
  return !ec && size > 0 && size + adding > maxBytes;
}

void Rotate(const fs::path& file, int generations) {
  generations = std::clamp(generations, 0, static_cast<int>(kMaxGenerations));
  std::error_code ec;
  // Generations left from a larger setting go first.
  for (int n = generations + 1; n <= kMaxGenerations + 1; ++n)
    if (!fs::remove(Generation(file, n), ec)) break;
  if (generations == 0) {
    fs::remove(file, ec);
    return;
  }
  // Each rename replaces the next older file; the last kept one drops out.
  for (int n = generations - 1; n >= 1; --n) fs::rename(Generation(file, n), Generation(file, n + 1), ec);
  fs::rename(file, Generation(file, 1), ec);
}

}  // namespace

fs::path TraceFilePath() { return compat::MapPath(GetMoxLogPath() + "moxfremd.log"); }

TraceRotation ReadTraceRotation() {
  TraceRotation r;
  r.maxBytes = static_cast<std::uint64_t>(GetMoxMachineNumber(kTraceMaxSizeKB)) * 1024;
  r.generations = static_cast<int>(GetMoxMachineNumber(kTraceGenerations));
  return r;
}

void AppendTraceLine(const fs::path& file, std::string_view line, const TraceRotation& rotation) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  compat::NamedLock lock("trace " + file.filename().string());
  if (lock.Lock(kLockWait) && WouldExceed(file, line.size(), rotation.maxBytes)) Rotate(file, rotation.generations);
  (void)compat::posix::AppendToFile(file, line);
}

}  // namespace host
