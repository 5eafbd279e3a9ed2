/*
 * Turns a lock name into an escaped file name under the mapped lock folder and holds an flock
 * through its own descriptor. m_fd >= 0 is the only sign that the lock is held. TryLock opens a
 * fresh descriptor on each attempt and closes it when the lock is busy, so a failed attempt leaves
 * the object unheld. Lock either blocks on the file for kInfinite or polls TryLock until the
 * deadline.
 */
#include "compat/NamedLock.h"

#include <cstdint>
#include <cstdio>
#include <system_error>
#include <thread>

#include "compat/PathMap.h"
#include "compat/posix/FileLock.h"

namespace compat {
namespace {

// Enough for any file system's name limit (255 bytes) with room for ".lock".
constexpr size_t kMaxFileNameStem = 200;

bool IsPlain(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == ' ' || c == '.';
}

std::uint64_t Fnv1a(std::string_view s) {
  std::uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

}  // namespace

std::string NamedLock::LockFileName(std::string_view name) {
  std::string stem;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    // '%' is not plain and is escaped too, which keeps escapes unambiguous: "a/b" gives
    // "a%2Fb.lock" and "..x" gives "%2E.x.lock".
    if (IsPlain(c) && !(c == '.' && i == 0)) {
      stem += static_cast<char>(c);
    } else {
      char buf[4];
      // Four bytes hold "%XX" and its NUL.
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      stem += buf;
    }
  }
  // The stem is cut to 200 bytes and a hash of the whole original name is appended, so long names
  // that share their first 200 stem bytes still get separate files.
  if (stem.size() > kMaxFileNameStem) {
    char buf[20];
    // "~" plus 16 hex digits plus the NUL is 18 bytes and fits in 20.
    std::snprintf(buf, sizeof buf, "~%016llx", static_cast<unsigned long long>(Fnv1a(name)));
    stem = stem.substr(0, kMaxFileNameStem) + buf;
  }
  return stem + ".lock";
}

std::filesystem::path NamedLock::LockFolder() {
  std::filesystem::path dir = MapPath("C:\\Mox\\Lock\\");
  std::error_code ec;
  // The error is ignored here; a folder that cannot be made shows up as OpenLockFile failing.
  std::filesystem::create_directories(dir, ec);
  return dir;
}

NamedLock::NamedLock(std::string_view name) : m_name(name) {}

NamedLock::~NamedLock() { Unlock(); }

bool NamedLock::Open() {
  if (m_name.empty()) return false;
  auto fd = posix::OpenLockFile(LockFolder() / LockFileName(m_name));
  if (!fd) return false;
  m_fd = *fd;
  return true;
}

bool NamedLock::TryLock() {
  if (IsHeld()) return true;
  if (!Open()) return false;
  if (posix::TryLockFile(m_fd)) return true;
  // The descriptor is closed on a busy lock so that IsHeld stays false and no descriptor leaks per
  // retry.
  posix::UnlockAndClose(m_fd);
  m_fd = -1;
  return false;
}

bool NamedLock::Lock(std::chrono::milliseconds timeout) {
  if (IsHeld()) return true;
  // Any negative timeout, not only kInfinite, blocks without limit.
  if (timeout < std::chrono::milliseconds::zero()) {
    if (!Open()) return false;
    if (posix::LockFileBlocking(m_fd)) return true;
    posix::UnlockAndClose(m_fd);
    m_fd = -1;
    return false;
  }
  // flock has no timeout: poll in short slices until the deadline.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (TryLock()) return true;
    // An empty name can never succeed, so the loop stops rather than sleeping until the deadline.
    if (m_name.empty()) return false;
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    // Each sleep is at most 10 ms and never passes the deadline; with 25 ms left the slices are
    // 10, 10 and 5.
    auto slice = std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(10), deadline - now);
    std::this_thread::sleep_for(slice);
  }
}

void NamedLock::Unlock() {
  if (m_fd < 0) return;
  posix::UnlockAndClose(m_fd);
  m_fd = -1;
}

}  // namespace compat
