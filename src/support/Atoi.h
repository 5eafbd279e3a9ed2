// The C library's atoi and strtoul for CP1252 text, for the fields that a
// format reads so: lenient on purpose, without undefined behaviour. Anything
// else turns text into numbers checked (Number.h).
#pragma once
#include <cstdint>
#include <string_view>

namespace support {

// Leading white space, an optional sign, then the leading decimal digits;
// 0 when there are none ("4.5" gives 4, "12,34" gives 12, "x1" gives 0).
// A value outside int is clamped to INT_MIN / INT_MAX where atoi would be
// undefined.
int Atoi(std::string_view text);

// strtoul(text, nullptr, 10) where unsigned long has 32 bits, as on Windows:
// leading white space, an optional sign, then the leading decimal digits; 0
// when there are none; a '-' negates modulo 2^32 ("-1" gives 4294967295); a
// value above 4294967295 gives 4294967295, with a sign or without.
std::uint32_t Strtoul(std::string_view text);

}  // namespace support
