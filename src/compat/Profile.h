// INI profile files with the behaviour of the Windows profile functions, which
// outside programs reading and writing the same files rely on. Two faces:
//
//  - the Win32-shaped functions (GetPrivateProfileString, ...), with the
//    caller's buffer and Windows' rules for cut-off lists: a list that does not
//    fit (or fits exactly) returns size-2 and ends in a double NUL, so a caller
//    cannot tell "exactly fits" from "cut off";
//  - a C++ API (namespace compat::profile) for our own code, returning whole
//    values and whole lists.
//
// File names (CP1252): NULL means "win.ini"; a bare name without any separator
// or drive lives in the Windows directory (C:\Windows under the root); ".\x",
// "sub\x" and other relative paths with a separator go against the current
// directory; "X:\..." and "\\server\share\..." map through compat::MapPath;
// "/..." is a native path. "" names no file: reads give the default, writes
// fail with ERROR_ACCESS_DENIED. A write to a missing file creates it, but
// its directory must exist (else FALSE, ERROR_PATH_NOT_FOUND).
//
// Reading: see IniDocument.h for the line rules. Requested names are trimmed;
// names match without regard to case; a value that starts and ends with the
// same quote (" or ', length >= 2) loses both quotes, and so does the default,
// whose trailing blanks are removed first. Every call reads the file afresh:
// there is no cache, so another writer's change is seen at once.
//
// Writing: the file keeps every line the call does not affect byte for byte.
// New lines end with CRLF; a changed line keeps its own line end. An existing
// key keeps its spelling and place, a new key goes after the last key of its
// section, a new section goes at the end. Leading blanks of a value are
// dropped. The new file replaces the old one by rename, so a reader sees the
// old or the new file, never half of one.
//
// Departure from Windows, on purpose: a section name, key or value holding CR,
// LF or NUL, a key holding '=', or a key/value pair whose line would read as a
// section header ("[a=b]") is refused (FALSE, ERROR_INVALID_PARAMETER, file
// unchanged). Windows would write it and so let a record field add keys or
// sections to a transfer file.
//
// Size: an INI file over kMaxProfileFileSize (4 MiB) is not read at all. The
// readers give the default with ERROR_FILE_TOO_LARGE, the writers FALSE with
// ERROR_FILE_TOO_LARGE and the file unchanged; a write whose result would
// grow past the limit is refused the same way. The C++ API: CheckFile says why.
//
// UTF-16: a file starting with a UTF-16 byte order mark (FF FE or FE FF) is
// not read and not written: readers give the default with ERROR_NOT_SUPPORTED,
// writers FALSE with ERROR_NOT_SUPPORTED and the file unchanged (CheckFile:
// Unsupported). Windows would read and write it as UTF-16.
//
// Not emulated: sharing violations (Linux has no mandatory locks; a write
// succeeds while another program holds the file open) and the registry's
// IniFileMapping redirection. Files are ANSI (CP1252); a UTF-8 byte order
// mark is kept and skipped, but values are not converted.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "support/Result.h"

namespace compat {

constexpr std::uintmax_t kMaxProfileFileSize = 4u << 20;

// The INI file a profile file name stands for (see above); "" stays empty.
std::filesystem::path ResolveProfilePath(std::string_view file);

// --- Win32-shaped functions (all strings CP1252, NULL where Windows allows) ---

// section NULL: the section names as a list; key NULL: the key names of the
// section as a list (lines without '=' and comments left out; a missing
// section gives the default); else the value, or the default (NULL = "").
// Returns the characters copied without the final NUL; a value that does not
// fit is cut and NUL-terminated (returns size-1). size 0: buffer untouched.
std::uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                      char* buffer, std::uint32_t size, const char* file);

// The value's leading decimal digits with an optional sign, modulo 2^32
// ("-1" -> 4294967295, "42A" -> 42, "B4" -> 0); a missing key or empty value
// gives the default as unsigned.
std::uint32_t GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* file);

// Every line of the section except comments and blank lines, "key=value"
// (trimmed, quotes kept) or the bare text of a line without '=', as a list.
// NULL section or buffer: 0 and ERROR_INVALID_PARAMETER.
std::uint32_t GetPrivateProfileSection(const char* section, char* buffer, std::uint32_t size, const char* file);

// The section names as a list; a missing file gives 0 and one NUL.
std::uint32_t GetPrivateProfileSectionNames(char* buffer, std::uint32_t size, const char* file);

// value NULL deletes the key, key NULL deletes the section (value ignored);
// either creates an empty file when the file is missing. section NULL: FALSE,
// ERROR_FILE_NOT_FOUND. All three NULL: flush, which returns FALSE (there is
// no cache to flush; callers must not branch on the result).
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file);

// data: "k1=v1\0k2=v2\0\0". Replaces the section's entries (comment and blank
// lines stay), creating the section at the end when missing. data NULL
// deletes the section. Both NULL: flush, FALSE as above.
bool WritePrivateProfileSection(const char* section, const char* data, const char* file);

// The bytes as upper-case hex followed by one checksum byte (sum mod 256).
// data NULL deletes the key.
bool WritePrivateProfileStruct(const char* section, const char* key, const void* data, std::uint32_t size,
                               const char* file);
// TRUE only when the stored text has exactly 2*(size+1) hex digits
// (ERROR_BAD_LENGTH otherwise) and the checksum matches (ERROR_INVALID_DATA).
bool GetPrivateProfileStruct(const char* section, const char* key, void* data, std::uint32_t size,
                             const char* file);

// The same on WIN.INI in the Windows directory.
std::uint32_t GetProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                               std::uint32_t size);
bool WriteProfileString(const char* section, const char* key, const char* value);
std::uint32_t GetProfileInt(const char* section, const char* key, int defaultValue);

// --- C++ API for our own callers: whole values and lists, no buffer sizes ---
namespace profile {

// The value (quotes removed) or nullopt when file, section or key is missing.
std::optional<std::string> ReadValue(std::string_view file, std::string_view section, std::string_view key);
// The value, else the default (trailing blanks and quotes removed as above).
std::string ReadString(std::string_view file, std::string_view section, std::string_view key,
                       std::string_view defaultValue = "");
std::uint32_t ReadInt(std::string_view file, std::string_view section, std::string_view key, int defaultValue);
std::vector<std::string> SectionNames(std::string_view file);
// Empty when the file or section is missing.
std::vector<std::string> KeyNames(std::string_view file, std::string_view section);
std::vector<std::string> SectionLines(std::string_view file, std::string_view section);
bool HasSection(std::string_view file, std::string_view section);

// A file read once, for a reader that asks many values of one file (an
// imaging program's answer with a section per picture): each ReadString
// is a look-up instead of a read of the whole file, with the rules of
// profile::ReadString above. A missing or unreadable file reads as empty.
class Snapshot {
 public:
  explicit Snapshot(std::string_view file);
  std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue = "") const;

 private:
  std::unordered_map<std::string, std::string> m_values;  // "SECTION\nKEY" in capitals -> value
};

// Ok when the file is missing or can be read; otherwise why the readers
// above answer as if it were missing (over the size limit: Io with osError
// EFBIG; UTF-16: Unsupported; not readable).
support::Status CheckFile(std::string_view file);

// Errors: InvalidArgument (a name or value that cannot be written, see
// above), NotFound (the directory is missing), AccessDenied, Io (osError
// EFBIG: the file is, or would grow, over the size limit), Unsupported (a
// UTF-16 file).
support::Status WriteString(std::string_view file, std::string_view section, std::string_view key,
                            std::string_view value);
support::Status DeleteKey(std::string_view file, std::string_view section, std::string_view key);
support::Status DeleteSection(std::string_view file, std::string_view section);
support::Status WriteSection(std::string_view file, std::string_view section, const std::vector<std::string>& lines);

}  // namespace profile
}  // namespace compat
