// The C library's atoi for CP1252 text, without its undefined behaviour.
#pragma once
#include <string_view>

namespace support {

// Leading white space, an optional sign, then the leading decimal digits;
// 0 when there are none ("4.5" gives 4, "12,34" gives 12, "x1" gives 0).
// A value outside int is clamped to INT_MIN / INT_MAX where atoi would be
// undefined.
int Atoi(std::string_view text);

}  // namespace support
