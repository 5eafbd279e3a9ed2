// Record text in line-oriented output (one record a line, fields separated
// by tabs): escaped so that a value never starts a line or a field of its
// own. A backslash becomes "\\", TAB "\t", LF "\n", CR "\r", every other
// byte below 0x20 and DEL "\xHH" (two capital hex digits). All other bytes
// stay as they are, so the escape works on CP1252 and UTF-8 alike.
#pragma once
#include <string>
#include <string_view>

namespace support {

std::string EscapeLineField(std::string_view text);

}  // namespace support
