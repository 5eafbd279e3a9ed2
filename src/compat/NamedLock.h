// Named machine-wide locks: the stand-in for a named Win32 mutex that guards an
// interface only one suite instance may drive at a time. A lock named N is an
// flock on <root>/drive_c/Mox/Lock/<N>.lock, so it is shared by every process
// using the same workstation root and freed by the kernel when a holder dies.
//
// Two NamedLock objects with the same name exclude each other even within one
// process (each opens its own descriptor); a lock is not re-entrant.
#pragma once
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace compat {

class NamedLock {
 public:
  // Waits without limit in Lock().
  static constexpr std::chrono::milliseconds kInfinite{-1};

  // The name is CP1252; it need not be a valid file name (see LockFileName).
  explicit NamedLock(std::string_view name);
  ~NamedLock();  // releases the lock when held
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

  // Takes the lock without waiting. True when held afterwards (also when it
  // was already held by this object); false when another holder has it, the
  // name is empty or the lock folder cannot be written.
  bool TryLock();

  // Waits up to `timeout` (kInfinite: without limit) for the lock. True when
  // held; false on timeout or error.
  bool Lock(std::chrono::milliseconds timeout);

  // Releases the lock; harmless when not held.
  void Unlock();

  bool IsHeld() const { return m_fd >= 0; }
  const std::string& Name() const { return m_name; }

  // The lock file of a name: bytes outside [A-Za-z0-9 _-] (and a leading '.')
  // are written as %XX, so distinct names never share a file and no name can
  // reach outside the lock folder; very long names end in a hash.
  static std::string LockFileName(std::string_view name);
  // Native path of the lock folder of the current root (created on demand).
  static std::filesystem::path LockFolder();

 private:
  bool Open();

  std::string m_name;
  int m_fd = -1;
};

}  // namespace compat
