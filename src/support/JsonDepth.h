// How deep a JSON text nests, found before it is parsed: a parser builds a
// node per open bracket, so a file of nothing but "[" would take the memory
// of a tree as deep as the file is long. Readers of outside JSON refuse
// texts deeper than their format ever is.
#pragma once
#include <string_view>

namespace support {

// False when arrays and objects nest more than maxDepth levels (brackets
// inside strings do not count). Says nothing about whether the text is JSON.
bool JsonWithinDepth(std::string_view text, int maxDepth);

}  // namespace support
