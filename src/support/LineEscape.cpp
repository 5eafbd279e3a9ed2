/*
 * Copies the text byte by byte and replaces backslash and control bytes with escapes: byte 0x01
 * becomes \x01 and 0x7F becomes \x7F, so the output is never shorter than the input.
 */
#include "support/LineEscape.h"

namespace support {

std::string EscapeLineField(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        if (u < 0x20 || u == 0x7F) {
          out += "\\x";
          out += kHex[u >> 4];
          out += kHex[u & 0xF];
        } else {
          out += c;
        }
    }
  }
  return out;
}

}  // namespace support
