#include "compat/posix/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace compat::posix {
namespace {

support::Error IoError(const std::string& what, const std::filesystem::path& p, int err) {
  return support::MakeError(support::Errc::Io, what + " " + p.string() + ": " + std::strerror(err), err);
}

// All of `bytes`, resuming after short writes and interrupts; 0 or the errno.
int WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
}

support::Error TooLarge(const std::filesystem::path& p, std::uintmax_t size, std::uintmax_t maxBytes) {
  return support::MakeError(support::Errc::Io,
                            p.string() + ": " + std::to_string(size) + " bytes, more than the limit of " +
                                std::to_string(maxBytes) + " bytes for this kind of file",
                            EFBIG);
}

}  // namespace

support::Result<std::string> ReadWholeFile(const std::filesystem::path& path, std::uintmax_t maxBytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return support::MakeError(support::Errc::NotFound, "cannot open " + path.string(), errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    return IoError("cannot read", path, err);
  }
  auto size = static_cast<std::uintmax_t>(st.st_size);
  if (size > maxBytes) {
    ::close(fd);
    return TooLarge(path, size, maxBytes);
  }
  std::string out;
  out.resize(static_cast<size_t>(size) + 1);  // one byte more shows the end without growing
  size_t done = 0;
  for (;;) {  // to the end as it is now: the file may have grown or shrunk since fstat
    if (done == out.size()) out.resize(done + std::max<size_t>(4096, done / 2));
    ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return IoError("cannot read", path, err);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
    if (done > maxBytes) {
      ::close(fd);
      return TooLarge(path, done, maxBytes);
    }
  }
  ::close(fd);
  out.resize(done);
  return out;
}

support::Status WriteFileAtomic(const std::filesystem::path& target, std::string_view bytes, SyncToDisk sync) {
  static std::atomic<unsigned> counter{0};
  // A link is written through: its target gets the new bytes.
  std::filesystem::path path = target;
  std::error_code ec;
  if (std::filesystem::is_symlink(target, ec)) {
    path = std::filesystem::canonical(target, ec);
    if (ec) return IoError("cannot resolve", target, ec.value());
  }
  std::filesystem::path tmp = path;
  tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return IoError("cannot create", tmp, errno);
  // The new file keeps the permissions of the one it replaces.
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  if (int err = WriteAll(fd, bytes); err != 0) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return IoError("cannot write", tmp, err);
  }
  int err = sync == SyncToDisk::Yes && ::fsync(fd) != 0 ? errno : 0;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    ::unlink(tmp.c_str());
    return IoError("cannot flush", tmp, err);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    err = errno;
    ::unlink(tmp.c_str());
    return IoError("cannot replace", path, err);
  }
  if (sync == SyncToDisk::No) return {};
  int dir = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

support::Status AppendToFile(const std::filesystem::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return IoError("cannot open", path, errno);
  int err = WriteAll(fd, bytes);
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) return IoError("cannot append to", path, err);
  return {};
}

}  // namespace compat::posix
