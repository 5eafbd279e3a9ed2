// Database-held files. Files under the data path (ContainsMoxDataPath) live
// in the practice database (table dbfile, on dbDatabase), so every
// workstation sees the same store; any other path is an ordinary file of the
// file system (through compat::MapPath). Callers treat both as files.
//
// A stored path is keyed below the data path without regard to case, with
// slashes taken as backslashes and "." / ".." resolved; a path whose ".."
// would climb above the data path is refused, never followed. Saves are
// atomic: one transaction in the database, temp file + rename on disk.
// Database-held files are stored and read in chunks (kChunkSize).
//
// The bool functions set the last error (compat::GetLastError) and a message
// (GetLastDBFileError) on failure.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/Result.h"

bool FileExistsDB(std::string_view path);
// Text and binary content are the same bytes (CP1252 text keeps its CR LF);
// the two names say what the caller expects.
bool LoadTextFileDB(std::string_view path, std::string& text);
bool SaveTextFileDB(std::string_view path, std::string_view text);
bool LoadBinaryDB(std::string_view path, std::string& bytes);
// Copies the file at `path` to the file-system file `localPath` (for a
// program that needs a real file), and back.
bool LoadFileDB(std::string_view path, std::string_view localPath);
bool SaveFileDB(std::string_view localPath, std::string_view path);
bool DeleteFileDB(std::string_view path);
// The message of the calling thread's last failure above (UTF-8).
const std::string& GetLastDBFileError();

namespace host::dbfiles {

// One entry of a folder listing (files and the folders that hold them).
struct Entry {
  std::string path;      // Windows path as last saved (CP1252); folders end in "\"
  std::string name;      // last component
  bool folder = false;
  std::uint64_t size = 0;
  std::string modified;  // "YYYYMMDDHHMMSS" (files only)
};

// The normalised key of a path under the data path ("BRIEFE\A.TXT"), or an
// error when the path is not under it or climbs out of it.
support::Result<std::string> KeyOf(std::string_view path);

support::Result<bool> Exists(std::string_view path);

// Files in the database are stored and read in chunks of this size, so a
// file is never held whole in memory on the way.
inline constexpr std::size_t kChunkSize = 256 * 1024;
// Hands each chunk of the file to `sink` in order (at most kChunkSize bytes
// each); a failing sink stops the read with its error.
using ChunkSink = std::function<support::Status(std::string_view chunk)>;
support::Status ReadChunks(std::string_view path, const ChunkSink& sink);
// Fills `buffer` (kChunkSize bytes) and returns how many it filled; 0 ends
// the file. An error ends the write, leaving the old file as it was.
using ChunkSource = std::function<support::Result<std::size_t>(char* buffer, std::size_t capacity)>;
// Stores the file in one transaction from what `source` hands out.
support::Status WriteChunks(std::string_view path, const ChunkSource& source);
// Copies between the store and a file-system file chunk by chunk.
support::Status ReadToFile(std::string_view path, std::string_view localPath);
support::Status WriteFromFile(std::string_view localPath, std::string_view path);

// The whole file at once (built on the chunk functions).
support::Result<std::string> Read(std::string_view path);
support::Status Write(std::string_view path, std::string_view bytes);
support::Status Remove(std::string_view path);
// The direct children of `folder` whose names match `pattern` ("*" any run,
// "?" one character, without regard to case), folders first, by name.
support::Result<std::vector<Entry>> List(std::string_view folder, std::string_view pattern = "*");

// Wildcard match as FindFirstFile does it ("*.xml", "a?.txt").
bool MatchesPattern(std::string_view name, std::string_view pattern);

}  // namespace host::dbfiles
