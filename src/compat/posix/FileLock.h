// Advisory whole-file locks with flock(2). flock, not fcntl: an fcntl lock is
// dropped when the process closes *any* descriptor of the file, which would
// let an unrelated open/close of the lock file release a held lock. A lock
// held by a process that dies is released by the kernel.
#pragma once
#include <filesystem>

#include "support/Result.h"

namespace compat::posix {

// Opens (creating when missing) the lock file; returns its descriptor.
support::Result<int> OpenLockFile(const std::filesystem::path& path);

// Tries to take the exclusive lock without blocking: true when taken, false
// when another descriptor holds it (or on an error).
bool TryLockFile(int fd);

// Takes the exclusive lock, blocking until it is free.
bool LockFileBlocking(int fd);

// Releases the lock (if held) and closes the descriptor.
void UnlockAndClose(int fd);

}  // namespace compat::posix
