/*
 * Replaces a file's content by writing a temporary named "<target>.tmp-<pid>-<n>" beside it and
 * renaming that over the target. It also reads whole files under a size limit and appends to
 * files. AtomicFileWriter carries state between calls: Open resolves links and creates the
 * temporary, Write gathers small pieces in m_buffer and sends large ones straight to the
 * descriptor, and Commit flushes, optionally fsyncs, closes and renames. The first error is kept
 * in m_error and returned by every later Write or Commit until the next Open.
 * RemoveStaleTemporaries matches the same name form and deletes temporaries whose writer process
 * has ended.
 */
#include "compat/posix/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

namespace compat::posix {
namespace {

// Large enough that a write(2) per chunk costs nothing next to formatting
// the bytes; small enough to keep a writer's memory flat.
constexpr size_t kBufferSize = 256 * 1024;

// Builds an Io error whose message reads "<what> <path>: <strerror text>" and keeps err as its OS
// error code.
support::Error IoError(const std::string& what, const std::filesystem::path& p, int err) {
  return support::MakeError(support::Errc::Io, what + " " + p.string() + ": " + std::strerror(err), err);
}

// All of `bytes`, resuming after short writes and interrupts; 0 or the errno.
int WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write wrote nothing, so the same range is tried again.
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 without an error would loop forever, so it is reported as EIO.
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
}

// Both of ReadWholeFile's size checks, the one before reading and the one during reading, report
// through here, always with EFBIG.
support::Error TooLarge(const std::filesystem::path& p, std::uintmax_t size, std::uintmax_t maxBytes) {
  return support::MakeError(support::Errc::Io,
                            p.string() + ": " + std::to_string(size) + " bytes, more than the limit of " +
                                std::to_string(maxBytes) + " bytes for this kind of file",
                            EFBIG);
}

// TemporaryOf builds names with this mark and RemoveStaleTemporaries matches on it, so both must
// use the same text.
constexpr std::string_view kTemporaryMark = ".tmp-";

// The temporary of `target` for this process's n-th writer.
std::filesystem::path TemporaryOf(const std::filesystem::path& target, unsigned n) {
  std::filesystem::path tmp = target;
  // For target "a.txt", pid 412 and n 3 the temporary is "a.txt.tmp-412-3". The counter keeps two
  // writers in one process apart.
  tmp += std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" + std::to_string(n);
  return tmp;
}

// The writer's process id of a temporary name's end "<pid>-<n>"; 0 when the
// end is not of that form.
pid_t TemporaryWriter(std::string_view rest) {
  const char* end = rest.data() + rest.size();
  pid_t pid = 0;
  auto [afterPid, ec] = std::from_chars(rest.data(), end, pid);
  // "412-3" parses 412 and stops at '-'. Both "412" (no '-') and "-4-1" (pid not positive) give 0.
  if (ec != std::errc() || pid <= 0 || afterPid == end || *afterPid != '-') return 0;
  unsigned n = 0;
  auto [afterN, ec2] = std::from_chars(afterPid + 1, end, n);
  // Everything after '-' must be digits: "412-3x" gives 0, so files of any other form are never
  // taken for temporaries.
  return ec2 == std::errc() && afterN == end ? pid : 0;
}

// Signal 0 only checks whether the process exists. EPERM means it exists under another user, so it
// counts as running. The caller's own pid always counts as running.
bool ProcessRuns(pid_t pid) { return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM; }

// A link is written through: its target gets the new bytes.
std::filesystem::path ResolvedTarget(const std::filesystem::path& target, std::error_code& ec) {
  // canonical follows the whole chain of links, so the final file gets the new bytes and the link
  // itself stays.
  if (std::filesystem::is_symlink(target, ec)) return std::filesystem::canonical(target, ec);
  // Any error left by the link check is cleared, so a target that does not exist yet is used as
  // given.
  ec.clear();
  return target;
}

}  // namespace

support::Status RemoveStaleTemporaries(const std::filesystem::path& given) {
  std::error_code ec;
  const std::filesystem::path target = ResolvedTarget(given, ec);
  if (ec) return IoError("cannot resolve", given, ec.value());
  // A bare file name has an empty parent, which means the current folder.
  const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  const std::string prefix = target.filename().string() + std::string(kTemporaryMark);
  std::vector<std::filesystem::path> stale;
  // A listing error stops the loop and is judged after it. Nothing is removed while the folder is
  // being iterated.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The name must be longer than the prefix, so a file named exactly "<target>.tmp-" is skipped.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const pid_t writer = TemporaryWriter(std::string_view(name).substr(prefix.size()));
    // A writer of 0 means the rest of the name is not "<pid>-<n>", and such files are left alone.
    if (writer != 0 && !ProcessRuns(writer)) stale.push_back(it->path());
  }
  // A missing folder holds no temporaries.
  if (ec && ec != std::errc::no_such_file_or_directory) return IoError("cannot list", folder, ec.value());
  for (const auto& file : stale)
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) return IoError("cannot remove", file, errno);
  return {};
}

support::Result<std::string> ReadWholeFile(const std::filesystem::path& path, std::uintmax_t maxBytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // Every open failure, not only a missing file, is reported as NotFound.
  if (fd < 0) return support::MakeError(support::Errc::NotFound, "cannot open " + path.string(), errno);
  struct stat st {};
  // A directory can be opened read-only, so it is refused here. It gets EISDIR; a failed fstat
  // keeps its own errno.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    return IoError("cannot read", path, err);
  }
  auto size = static_cast<std::uintmax_t>(st.st_size);
  // The size is checked before any byte is read, so an oversized file costs no memory.
  if (size > maxBytes) {
    ::close(fd);
    return TooLarge(path, size, maxBytes);
  }
  std::string out;
  out.resize(static_cast<size_t>(size) + 1);  // one byte more shows the end without growing
  size_t done = 0;
  for (;;) {  // to the end as it is now: the file may have grown or shrunk since fstat
    // The buffer grows by half of what has been read, at least 4096 bytes. A full 11-byte buffer
    // grows to 11 + 4096.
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
    // The limit is checked again on the bytes actually read, because a file that grew after fstat
    // could pass the first check.
    if (done > maxBytes) {
      ::close(fd);
      return TooLarge(path, done, maxBytes);
    }
  }
  ::close(fd);
  // Trims the spare byte and any unused growth.
  out.resize(done);
  return out;
}

// On an early return, the writer's destructor discards the temporary and the target stays
// untouched.
support::Status WriteFileAtomic(const std::filesystem::path& target, std::string_view bytes, SyncToDisk sync,
                                FileAccess access) {
  AtomicFileWriter writer;
  if (auto st = writer.Open(target, access); !st) return st;
  if (auto st = writer.Write(bytes); !st) return st;
  return writer.Commit(sync);
}

// Keeps only the first error. Later failures return the stored one, which is why every Write and
// Commit after a failure reports it.
support::Status AtomicFileWriter::Failed(support::Error error) {
  if (!m_failed) {
    m_error = std::move(error);
    m_failed = true;
  }
  return m_error;
}

support::Status AtomicFileWriter::Open(const std::filesystem::path& target, FileAccess access) {
  // The counter is shared by every writer in the process and is atomic, so threads opening at the
  // same time get distinct temporaries.
  static std::atomic<unsigned> counter{0};
  // Reopening drops any earlier temporary and clears the stored error, so a writer can be used
  // again.
  Discard();
  m_failed = false;
  m_error = {};
  std::error_code ec;
  m_target = ResolvedTarget(target, ec);
  if (ec) return Failed(IoError("cannot resolve", target, ec.value()));
  m_tmp = TemporaryOf(m_target, counter++);
  const bool ownerOnly = access == FileAccess::OwnerOnly;
  // O_TRUNC empties a leftover file that has the same pid and counter in its name.
  m_fd = ::open(m_tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, ownerOnly ? 0600 : 0666);
  if (m_fd < 0) return Failed(IoError("cannot create", m_tmp, errno));
  // The new file keeps the permissions of the one it replaces.
  struct stat old {};
  // The open mode does not apply when the file already exists, so OwnerOnly sets 0600 again. Keep
  // copies the target's permission bits, and a missing target leaves 0666 less the umask.
  if (ownerOnly)
    ::fchmod(m_fd, 0600);
  else if (::stat(m_target.c_str(), &old) == 0)
    ::fchmod(m_fd, old.st_mode & 07777);
  return {};
}

support::Status AtomicFileWriter::WriteOut(std::string_view bytes) {
  // Errors go through Failed so they stick for later calls.
  if (int err = WriteAll(m_fd, bytes); err != 0) return Failed(IoError("cannot write", m_tmp, err));
  return {};
}

support::Status AtomicFileWriter::Flush() {
  auto st = WriteOut(m_buffer);
  // The buffer is cleared even when the write failed, because the failure is already kept in
  // m_error.
  m_buffer.clear();
  return st;
}

support::Status AtomicFileWriter::Write(std::string_view bytes) {
  if (m_failed) return m_error;
  if (m_fd < 0) return Failed(support::MakeError(support::Errc::InvalidArgument, "file not open"));
  // Large pieces go out as they are rather than through the buffer.
  if (m_buffer.empty() && bytes.size() >= kBufferSize / 4) return WriteOut(bytes);
  // A 10 KiB piece with 250 KiB already buffered would pass 256 KiB, so the buffer is flushed
  // first.
  if (m_buffer.size() + bytes.size() <= kBufferSize) {
    m_buffer.append(bytes);
    return {};
  }
  if (auto st = Flush(); !st) return st;
  // After the flush, a piece of 256 KiB or more would not fit, so it is written directly.
  if (bytes.size() >= kBufferSize) return WriteOut(bytes);
  // Reserving the full size once keeps later appends from regrowing the buffer.
  m_buffer.reserve(kBufferSize);
  m_buffer.append(bytes);
  return {};
}

support::Status AtomicFileWriter::Commit(SyncToDisk sync) {
  if (m_failed) {
    // A failed writer never renames, and its temporary is removed.
    Discard();
    return m_error;
  }
  if (m_fd < 0) return Failed(support::MakeError(support::Errc::InvalidArgument, "file not open"));
  if (auto st = Flush(); !st) {
    Discard();
    return st;
  }
  // fsync comes before close and rename, so the bytes are on disk before the target's name points
  // at them. The first error from fsync or close is the one kept.
  int err = sync == SyncToDisk::Yes && ::fsync(m_fd) != 0 ? errno : 0;
  if (::close(m_fd) != 0 && err == 0) err = errno;
  // The descriptor is given up whatever close returned, so Discard does not close it again.
  m_fd = -1;
  if (err != 0) {
    Discard();
    return Failed(IoError("cannot flush", m_tmp, err));
  }
  // rename swaps the name in one step, so readers see either the old file or the new one.
  if (::rename(m_tmp.c_str(), m_target.c_str()) != 0) {
    err = errno;
    Discard();
    return Failed(IoError("cannot replace", m_target, err));
  }
  // With m_tmp cleared, the destructor's Discard no longer unlinks the renamed file.
  m_tmp.clear();
  m_buffer = std::string();
  if (sync == SyncToDisk::No) return {};
  // The folder is fsynced so the rename itself survives a crash. Failing to open or sync the
  // folder is not reported.
  int dir = ::open(m_target.parent_path().empty() ? "." : m_target.parent_path().c_str(),
                   O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

void AtomicFileWriter::Discard() {
  // Each step checks its own state, so a second call, or a call after Commit, does nothing more.
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  if (!m_tmp.empty()) ::unlink(m_tmp.c_str());
  m_tmp.clear();
  m_buffer = std::string();
}

support::Status AppendToFile(const std::filesystem::path& path, std::string_view bytes) {
  // O_APPEND moves each write to the end of the file at that moment. A short write makes WriteAll
  // send the rest as a separate write.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return IoError("cannot open", path, errno);
  int err = WriteAll(fd, bytes);
  // A close error is reported only when the writes themselves succeeded.
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) return IoError("cannot append to", path, err);
  return {};
}

}  // namespace compat::posix
