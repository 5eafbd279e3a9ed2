// Reading and atomically replacing profile files (both faces of Profile.h).
#include "compat/ProfileFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "compat/PathMap.h"
#include "compat/posix/AtomicFile.h"
#include "support/CodePage.h"

namespace fs = std::filesystem;
using support::Errc;
using support::MakeError;
using support::Status;

namespace compat {
namespace {

Status ErrnoStatus(int err, const fs::path& path);

Status TooLarge(const fs::path& path) {
  return MakeError(Errc::Io,
                   support::AnsiToUtf8(UnmapPath(path)) + ": larger than " + std::to_string(kMaxProfileFileSize >> 20) +
                       " MiB, the limit for INI files",
                   EFBIG);
}

// FF FE or FE FF: Windows' profile functions would read and write such a
// file as UTF-16; read as bytes it is garbage, and 8-bit lines added to it
// would be garbage to every other reader.
bool IsUtf16(std::string_view bytes) {
  return bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF";
}

LoadedIni Load(const fs::path& path) {
  LoadedIni out;
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(path, ec)) return out;
  auto bytes = posix::ReadWholeFile(path, kMaxProfileFileSize);
  if (!bytes) {
    int err = bytes.error().osError;
    if (err != ENOENT) out.status = err == EFBIG ? TooLarge(path) : ErrnoStatus(err ? err : EIO, path);
    return out;  // gone since the look above: missing, as it is now
  }
  if (IsUtf16(*bytes)) {
    out.status = MakeError(Errc::Unsupported, support::AnsiToUtf8(UnmapPath(path)) +
                                                  ": a UTF-16 file (it starts with a UTF-16 byte order mark); INI files "
                                                  "are read and written as CP1252 only");
    return out;
  }
  out.exists = true;
  out.bytes = std::move(*bytes);
  out.doc = IniDocument::Parse(out.bytes);
  return out;
}

Status ErrnoStatus(int err, const fs::path& path) {
  std::string what = support::AnsiToUtf8(UnmapPath(path)) + ": " + std::strerror(err);
  if (err == EACCES || err == EPERM || err == EROFS || err == EISDIR) return MakeError(Errc::AccessDenied, what, err);
  if (err == ENOENT || err == ENOTDIR) return MakeError(Errc::NotFound, what, err);
  return MakeError(Errc::Io, what, err);
}

// Writes the whole file beside the target and renames it over the target, so
// that readers see the old or the new bytes, never a mix.
// Profile files are transfer files between programs, not records: no flush
// to disk per write, as on Windows.
Status SaveAtomically(const fs::path& target, const std::string& bytes) {
  std::error_code ec;
  if (fs::is_directory(target, ec)) return ErrnoStatus(EISDIR, target);
  if (!fs::is_directory(target.parent_path(), ec)) return ErrnoStatus(ENOENT, target);
  if (auto st = posix::WriteFileAtomic(target, bytes, posix::SyncToDisk::No); !st)
    return ErrnoStatus(st.error().osError ? st.error().osError : EIO, target);
  return {};
}

}  // namespace

LoadedIni LoadProfile(std::string_view file) { return Load(ResolveProfilePath(file)); }

Status EditProfile(std::string_view file, const std::function<void(IniDocument&)>& edit) {
  if (file.empty()) return MakeError(Errc::AccessDenied, "no INI file name given");
  fs::path path = ResolveProfilePath(file);
  LoadedIni ini = Load(path);
  if (!ini.status) return ini.status;
  edit(ini.doc);
  std::string bytes = ini.doc.Serialize();
  if (ini.exists && bytes == ini.bytes) return {};
  if (bytes.size() > kMaxProfileFileSize) return TooLarge(path);
  return SaveAtomically(path, bytes);
}

fs::path ResolveProfilePath(std::string_view file) {
  if (file.empty()) return {};
  bool hasSeparator = file.find_first_of("\\/") != std::string_view::npos;
  if (!hasSeparator && !IsDrivePath(file)) return MapPath(WindowsDirectory() + "\\" + std::string(file));
  return MapPath(file);
}

std::string StripQuotes(std::string v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

std::string ProfileDefault(std::string_view defaultValue) {
  while (!defaultValue.empty() && IsIniBlank(defaultValue.back())) defaultValue.remove_suffix(1);
  return StripQuotes(std::string(defaultValue));
}

std::uint32_t ParseProfileInt(std::string_view text, int defaultValue) {
  if (text.empty()) return static_cast<std::uint32_t>(defaultValue);
  std::size_t i = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    ++i;
  }
  std::uint32_t n = 0;  // wraps modulo 2^32, as Windows does
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) n = n * 10u + static_cast<std::uint32_t>(text[i] - '0');
  return negative ? 0u - n : n;
}

}  // namespace compat
