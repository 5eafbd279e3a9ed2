// Outside text (settings, options, script words) to numbers, checked: the
// whole text must be the number. For the C library's lenient atoi see Atoi.h.
#pragma once
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace support {

// A decimal integer: an optional '-', then one or more digits, nothing else
// (no blanks, no '+', no fraction). Empty when the text is anything else or
// the value lies outside [min, max].
std::optional<std::int64_t> ParseInteger(std::string_view text,
                                         std::int64_t min = std::numeric_limits<std::int64_t>::min(),
                                         std::int64_t max = std::numeric_limits<std::int64_t>::max());

}  // namespace support
