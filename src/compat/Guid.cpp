/*
 * Makes random version-4 GUIDs and converts them to and from the braced 38-character upper-case
 * text form. CoCreateGuid fills the four fields from 16 random bytes, and GuidToString prints them
 * as fixed-width hex. StringFromGUID2 copies that text into a caller's buffer, and GuidFromString
 * parses it back, so a formatted GUID parses to an equal GUID.
 */
#include "compat/Guid.h"

#include <cstdio>
#include <cstring>
#include <random>

namespace compat {

std::int32_t CoCreateGuid(GUID* guid) {
  if (!guid) return static_cast<std::int32_t>(0x80070057u);  // E_INVALIDARG
  // random_device reads the kernel's random source; one device per thread is
  // cheap enough for the few GUIDs the integrations make.
  thread_local std::random_device device;
  std::uint8_t bytes[16];
  // Four 32-bit draws fill the 16 bytes; the byte order inside each draw does not matter because
  // every bit is random.
  for (int i = 0; i < 16; i += 4) {
    std::uint32_t r = device();
    std::memcpy(bytes + i, &r, 4);
  }
  // Bytes 6 and 8 become the high bytes of Data3 and Data4[0]. The third text group therefore
  // starts with '4', and the fourth starts with 8, 9, A or B.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  // Bytes are read big-endian, so bytes[0] gives the first two hex digits printed.
  guid->Data1 = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) | bytes[3];
  guid->Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
  guid->Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
  std::memcpy(guid->Data4, bytes + 8, 8);
  return 0;
}

std::string GuidToString(const GUID& g) {
  // Two braces, 32 hex digits and 4 hyphens make 38 characters, plus the NUL.
  char buf[39];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

int StringFromGUID2(const GUID& guid, char* buf, int cchMax) {
  // Any null buffer or size under 39 returns 0 without writing anything.
  if (!buf || cchMax < 39) return 0;
  std::string text = GuidToString(guid);
  // Copies the NUL too; the fixed-width format always yields exactly 38 characters.
  std::memcpy(buf, text.c_str(), 39);
  return 39;
}

std::optional<GUID> GuidFromString(std::string_view text) {
  static constexpr std::string_view kShape = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
  // Only the exact shape is accepted, so surrounding spaces or missing braces fail.
  if (text.size() != kShape.size()) return std::nullopt;
  std::uint8_t nibbles[32];
  int n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Braces and hyphens must match the shape literally.
    if (kShape[i] != 'X') {
      if (c != kShape[i]) return std::nullopt;
      continue;
    }
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (v < 0) return std::nullopt;
    nibbles[n++] = static_cast<std::uint8_t>(v);
  }
  // take folds count nibbles in, most significant first; for example nibbles 1, 2, A, B give
  // 0x12AB.
  auto take = [&](int from, int count) {
    std::uint32_t v = 0;
    for (int i = 0; i < count; ++i) v = (v << 4) | nibbles[from + i];
    return v;
  };
  GUID g;
  g.Data1 = take(0, 8);
  g.Data2 = static_cast<std::uint16_t>(take(8, 4));
  g.Data3 = static_cast<std::uint16_t>(take(12, 4));
  for (int i = 0; i < 8; ++i) g.Data4[i] = static_cast<std::uint8_t>(take(16 + 2 * i, 2));
  return g;
}

}  // namespace compat
