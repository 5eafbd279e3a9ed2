// Whole-file reads, and replacing a file's content so that readers see the
// old or the new bytes,
// never a half-written file: write a temporary beside it, flush it to disk,
// rename it over the target. The replacement keeps the old file's
// permissions; a symbolic link is written through to its target.
// Appending opens with O_APPEND: each write lands at the end of the file as
// it is then, whoever else appends; callers that need whole records kept
// apart across processes hold a lock around it (see host/TraceFile.h).
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/Result.h"

namespace compat::posix {

constexpr std::uintmax_t kNoSizeLimit = UINTMAX_MAX;

// The file's bytes, read into one string of the file's size; NotFound when it
// cannot be opened, Io when reading fails, Io with osError EFBIG (and the size
// and limit in the message) when it holds more than maxBytes: such a file is
// not read at all.
support::Result<std::string> ReadWholeFile(const std::filesystem::path& path, std::uintmax_t maxBytes = kNoSizeLimit);

enum class SyncToDisk { Yes, No };
// Keep: a new file gets 0666 less the umask, a replaced one keeps its
// permissions. OwnerOnly: the file is readable and writable by its owner
// only (0600) from its first byte on, also when it replaces another (keys).
enum class FileAccess { Keep, OwnerOnly };

// With SyncToDisk::No the bytes are not flushed before the rename: readers
// still never see a mix, but a crash may leave the old content.
support::Status WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes,
                                SyncToDisk sync = SyncToDisk::Yes, FileAccess access = FileAccess::Keep);

// Removes the temporaries that writers of `target` left when they were killed
// before their Commit: files "<target>.tmp-<pid>-<n>" whose process no longer
// runs (they may hold whatever the writer was writing, e.g. patient data). A
// running writer's temporary stays. Io with the first file that cannot be
// removed.
support::Status RemoveStaleTemporaries(const std::filesystem::path& target);

// Appends `bytes` to the file, creating it when missing (not flushed to disk).
support::Status AppendToFile(const std::filesystem::path& path, std::string_view bytes);

// The same replacement for content written piece by piece (files too large to
// hold in memory): Open makes the temporary beside the target, Write appends
// through a fixed buffer, Commit flushes and renames it over the target.
// The target is untouched until Commit succeeds; a writer destroyed (or
// Discard-ed) before that removes its temporary. After any failure every
// further Write and Commit fail with the first error.
class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter() { Discard(); }
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  support::Status Open(const std::filesystem::path& target, FileAccess access = FileAccess::Keep);
  support::Status Write(std::string_view bytes);
  support::Status Commit(SyncToDisk sync = SyncToDisk::Yes);
  // Drops the temporary; the target keeps its old content.
  void Discard();
  bool IsOpen() const { return m_fd >= 0; }

 private:
  support::Status Flush();
  support::Status WriteOut(std::string_view bytes);
  support::Status Failed(support::Error error);

  int m_fd = -1;
  std::filesystem::path m_target;  // links resolved
  std::filesystem::path m_tmp;
  std::string m_buffer;
  support::Error m_error;
  bool m_failed = false;
};

}  // namespace compat::posix
