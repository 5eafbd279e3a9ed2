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

// With SyncToDisk::No the bytes are not flushed before the rename: readers
// still never see a mix, but a crash may leave the old content.
support::Status WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes,
                                SyncToDisk sync = SyncToDisk::Yes);

// Appends `bytes` to the file, creating it when missing (not flushed to disk).
support::Status AppendToFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace compat::posix
