/*
 * Builds Windows-style temporary names in the root's Windows temp folder. GetTempFileName either
 * formats a caller-given number or searches from a random start for a free number, reserving it by
 * creating the file exclusively.
 */
#include "compat/TempFile.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

#include "compat/LastError.h"
#include "compat/PathMap.h"

namespace compat {
namespace {

// For example, dir "C:\Temp", prefix "abcdef" and unique 0x12345 give "C:\Temp\abc2345.tmp".
std::string MakeName(std::string_view dir, std::string_view prefix, std::uint32_t unique) {
  std::string name(dir);
  if (name.empty() || (name.back() != '\\' && name.back() != '/')) name += '\\';
  name += prefix.substr(0, 3);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(unique & 0xFFFF));
  return name + hex + ".tmp";
}

}  // namespace

std::string GetTempPath() {
  std::string path = WindowsDirectory() + "\\Temp\\";
  std::error_code ec;
  std::filesystem::create_directories(MapPath(path), ec);
  return path;
}

std::uint32_t GetTempFileName(std::string_view dir, std::string_view prefix, std::uint32_t unique,
                              std::string& tempFileName) {
  // The number is returned unchanged, even above 0xFFFF, and nothing on disk is touched.
  if (unique != 0) {
    tempFileName = MakeName(dir, prefix, unique);
    return unique;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(MapPath(dir), ec)) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  // A random start keeps two processes from racing for the same numbers.
  std::random_device device;
  // The start lies in 1..0xFFFF, so 0 is never used, since 0 means failure.
  std::uint32_t start = device() % 0xFFFF + 1;
  for (std::uint32_t i = 0; i < 0xFFFF; ++i) {
    // The search wraps within 1..0xFFFF. With start 0xFFFF, i=1 gives (0xFFFF)%0xFFFF+1 = 1.
    std::uint32_t n = (start + i - 1) % 0xFFFF + 1;
    std::string name = MakeName(dir, prefix, n);
    // "x": create exclusively, so an existing file is never taken over.
    if (std::FILE* f = std::fopen(MapPath(name).c_str(), "wbx")) {
      std::fclose(f);
      tempFileName = name;
      return n;
    }
    // Any failure other than an existing file ends the search. EACCES sets last error 5; anything
    // else sets ERROR_DIRECTORY.
    if (errno != EEXIST) {
      SetLastError(errno == EACCES ? 5 : ERROR_DIRECTORY);
      return 0;
    }
  }
  // All 65535 numbers already exist.
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

}  // namespace compat
