// The Win32-shaped profile functions: buffers, lists and LastError as Windows
// fills them (see Profile.h).
#include <cerrno>
#include <cstring>

#include "compat/LastError.h"
#include "compat/Profile.h"
#include "compat/ProfileFile.h"

namespace compat {
namespace {

// FileOrWinIni substitutes this name for a NULL file. Because it is a bare name,
// ResolveProfilePath places it in the Windows directory.
constexpr const char* kWinIni = "win.ini";

const char* FileOrWinIni(const char* file) { return file ? file : kWinIni; }

// Copies as much of the value as fits with room left for the NUL and returns the count without the
// NUL: "hello" into size 4 gives "hel", a NUL, and 3. A NULL buffer or size 0 writes nothing and
// returns 0.
std::uint32_t CopyValue(std::string_view value, char* buffer, std::uint32_t size) {
  if (!buffer || size == 0) return 0;
  std::size_t n = std::min<std::size_t>(value.size(), size - 1);
  std::memcpy(buffer, value.data(), n);
  buffer[n] = '\0';
  return static_cast<std::uint32_t>(n);
}

// A list of names, each followed by NUL, then one more NUL. When the list
// does not fit with room to spare, Windows cuts it to size-2 bytes and ends it
// with two NULs (so "fits exactly" looks like "cut").
std::uint32_t CopyList(const std::vector<std::string>& names, char* buffer, std::uint32_t size) {
  if (!buffer || size == 0) return 0;
  std::string all;
  for (const auto& n : names) {
    all += n;
    all += '\0';
  }
  // An empty list, or a buffer too small for the double NUL, gets a single NUL and returns 0.
  if (all.empty() || size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  // The whole list with its final NUL needs all.size()+1 bytes, but it is copied whole only when
  // one more byte is free. Example: names "ab" and "c" make 5 bytes; size 7 gets all 5 and returns
  // 5, while size 6 gets "ab\0c" plus two NULs and returns 4.
  if (all.size() + 2 <= size) {
    std::memcpy(buffer, all.data(), all.size());
    buffer[all.size()] = '\0';
    return static_cast<std::uint32_t>(all.size());
  }
  std::memcpy(buffer, all.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

std::uint32_t ErrorFor(const support::Error& e) {
  // EFBIG is tested before the code because the size limit arrives as Io, which would otherwise
  // map to ERROR_WRITE_FAULT.
  if (e.osError == EFBIG) return ERROR_FILE_TOO_LARGE;
  switch (e.code) {
    case support::Errc::InvalidArgument: return ERROR_INVALID_PARAMETER;
    case support::Errc::NotFound: return ERROR_PATH_NOT_FOUND;
    case support::Errc::AccessDenied: return ERROR_ACCESS_DENIED;
    case support::Errc::Unsupported: return ERROR_NOT_SUPPORTED;
    default: return ERROR_WRITE_FAULT;
  }
}

// The last error of a read that found no usable file.
std::uint32_t MissingFileError(const LoadedIni& ini) {
  // An ok status means the file was missing or unnamed; a failed status holds the reason the file
  // was skipped.
  return ini.status ? ERROR_FILE_NOT_FOUND : ErrorFor(ini.status.error());
}

// The last error is set only on failure, so a successful write leaves the earlier last error as it
// was.
bool Finish(const support::Status& st) {
  if (!st) SetLastError(ErrorFor(st.error()));
  return st.ok();
}

// There is no cache to write back; Windows documents FALSE for a flush.
bool Flush() { return false; }

const char kHex[] = "0123456789ABCDEF";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                      char* buffer, std::uint32_t size, const char* file) {
  // This returns before the file is touched, so a zero-size call neither reads the file nor sets
  // the last error.
  if (!buffer || size == 0) return 0;
  LoadedIni ini = LoadProfile(FileOrWinIni(file));
  if (!ini.exists) SetLastError(MissingFileError(ini));
  // The section-name list is returned even when the file is missing; in that case it is an empty
  // list (one NUL, 0).
  if (!section) return CopyList(ini.doc.SectionNames(), buffer, size);
  std::string def = ProfileDefault(defaultValue ? defaultValue : "");
  if (!key) {
    auto keys = ini.doc.KeyNames(section);
    // KeyNames gives nullopt for a missing section, and then the default is copied as a plain
    // value, not as a list.
    return keys ? CopyList(*keys, buffer, size) : CopyValue(def, buffer, size);
  }
  auto value = ini.doc.FindValue(section, key);
  return CopyValue(value ? StripQuotes(std::move(*value)) : def, buffer, size);
}

std::uint32_t GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* file) {
  // With section or key NULL, the default comes back as unsigned without the file being read: -1
  // gives 4294967295.
  if (!section || !key) return static_cast<std::uint32_t>(defaultValue);
  LoadedIni ini = LoadProfile(FileOrWinIni(file));
  if (!ini.status) SetLastError(MissingFileError(ini));
  auto value = ini.doc.FindValue(section, key);
  return ParseProfileInt(value ? StripQuotes(std::move(*value)) : std::string(), defaultValue);
}

std::uint32_t GetPrivateProfileSection(const char* section, char* buffer, std::uint32_t size, const char* file) {
  if (!section || !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  LoadedIni ini = LoadProfile(FileOrWinIni(file));
  // Unlike the other readers, this one also clears the last error when the file was read.
  SetLastError(ini.exists ? ERROR_SUCCESS : MissingFileError(ini));
  return CopyList(ini.doc.SectionLines(section).value_or(std::vector<std::string>{}), buffer, size);
}

std::uint32_t GetPrivateProfileSectionNames(char* buffer, std::uint32_t size, const char* file) {
  LoadedIni ini = LoadProfile(FileOrWinIni(file));
  if (!ini.exists) SetLastError(MissingFileError(ini));
  return CopyList(ini.doc.SectionNames(), buffer, size);
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file) {
  if (!section && !key && !value) return Flush();
  file = FileOrWinIni(file);
  if (!*file) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (!section) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  if (!key) return Finish(profile::DeleteSection(file, section));
  if (!value) return Finish(profile::DeleteKey(file, section, key));
  return Finish(profile::WriteString(file, section, key, value));
}

bool WritePrivateProfileSection(const char* section, const char* data, const char* file) {
  if (!section && !data) return Flush();
  file = FileOrWinIni(file);
  if (!*file) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (!section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!data) return Finish(profile::DeleteSection(file, section));
  std::vector<std::string> lines;
  // Walks the NUL-separated strings until it meets an empty one: "a=1\0b=2\0\0" gives the lines
  // "a=1" and "b=2".
  for (const char* p = data; *p; p += std::strlen(p) + 1) lines.emplace_back(p);
  return Finish(profile::WriteSection(file, section, lines));
}

bool WritePrivateProfileStruct(const char* section, const char* key, const void* data, std::uint32_t size,
                               const char* file) {
  // NULL data deletes the key through the string writer, so that writer's rules for a NULL section
  // and file apply.
  if (!data) return WritePrivateProfileString(section, key, nullptr, file);
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::string hex;
  hex.reserve((static_cast<std::size_t>(size) + 1) * 2);
  unsigned sum = 0;
  // One extra pass writes the checksum byte: the bytes 12 F0 sum to 0x102, so the text becomes
  // "12F002".
  for (std::uint32_t i = 0; i <= size; ++i) {
    unsigned char b = i < size ? bytes[i] : static_cast<unsigned char>(sum & 0xFF);
    if (i < size) sum += b;
    hex += kHex[b >> 4];
    hex += kHex[b & 0x0F];
  }
  return WritePrivateProfileString(section, key, hex.c_str(), file);
}

bool GetPrivateProfileStruct(const char* section, const char* key, void* data, std::uint32_t size,
                             const char* file) {
  if (!section || !key || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  LoadedIni ini = LoadProfile(FileOrWinIni(file));
  // The raw value is decoded as it stands; quotes are not removed here.
  auto value = ini.doc.FindValue(section, key);
  if (!value) {
    SetLastError(ini.exists ? ERROR_FILE_NOT_FOUND : MissingFileError(ini));
    return false;
  }
  // Each byte takes two hex digits, plus two more for the checksum: size 2 needs exactly 6
  // characters.
  if (value->size() != (static_cast<std::size_t>(size) + 1) * 2) {
    SetLastError(ERROR_BAD_LENGTH);
    return false;
  }
  std::string decoded(static_cast<std::size_t>(size) + 1, '\0');
  unsigned sum = 0;
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    // Both lower- and upper-case hex digits are accepted, though the writer produces upper case
    // only.
    int hi = HexDigit((*value)[2 * i]);
    int lo = HexDigit((*value)[2 * i + 1]);
    if (hi < 0 || lo < 0) {
      SetLastError(ERROR_INVALID_DATA);
      return false;
    }
    decoded[i] = static_cast<char>(hi * 16 + lo);
    if (i < size) sum += static_cast<unsigned char>(decoded[i]);
  }
  if (static_cast<unsigned char>(decoded[size]) != (sum & 0xFF)) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  // The caller's buffer is written only after the length, the digits and the checksum have all
  // passed, so any failure leaves it untouched.
  std::memcpy(data, decoded.data(), size);
  return true;
}

std::uint32_t GetProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                               std::uint32_t size) {
  // These pass "win.ini", the same name a NULL file stands for in the private functions.
  return GetPrivateProfileString(section, key, defaultValue, buffer, size, kWinIni);
}

bool WriteProfileString(const char* section, const char* key, const char* value) {
  return WritePrivateProfileString(section, key, value, kWinIni);
}

std::uint32_t GetProfileInt(const char* section, const char* key, int defaultValue) {
  return GetPrivateProfileInt(section, key, defaultValue, kWinIni);
}

}  // namespace compat
