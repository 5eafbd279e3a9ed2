// How deep a JSON text nests, found before it is parsed: a parser builds a
// node per open bracket, so a file of nothing but "[" would take the memory
// of a tree as deep as the file is long. Readers of outside JSON refuse
// texts deeper than their format ever is. Inline, so that a simulator that
// compiles a wire reader of the library needs no further source.
#pragma once
#include <cstddef>
#include <string_view>

namespace support {

// False when arrays and objects nest more than maxDepth levels (brackets
// inside strings do not count). Says nothing about whether the text is JSON.
inline bool JsonWithinDepth(std::string_view text, int maxDepth) {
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
