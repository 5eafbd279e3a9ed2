/*
 * Scans once, counting open minus closed brackets outside strings, and stops as soon as the count
 * exceeds maxDepth; inside a string a backslash skips the next character, so an escaped quote
 * keeps the string open.
 */
#include "support/JsonDepth.h"

namespace support {

bool JsonWithinDepth(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

}  // namespace support
