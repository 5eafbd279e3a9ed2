/*
 * Opens a lock file and takes, tries or drops an exclusive flock on its descriptor, retrying each
 * call that a signal interrupts.
 */
#include "compat/posix/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace compat::posix {

support::Result<int> OpenLockFile(const std::filesystem::path& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int err = errno;
    return support::MakeError(support::Errc::Io, "cannot open lock file " + path.string() + ": " + std::strerror(err), err);
  }
  return fd;
}

bool TryLockFile(int fd) {
  int rc;
  do {
    // LOCK_NB makes a held lock fail at once, and that is returned as false like any other error.
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

bool LockFileBlocking(int fd) {
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

void UnlockAndClose(int fd) {
  if (fd < 0) return;
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

}  // namespace compat::posix
