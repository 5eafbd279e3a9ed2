/*
 * Uses std::from_chars, then requires every character to be consumed and the value to lie in [min,
 * max]; an overflowing number makes from_chars report an error, giving empty.
 */
#include "support/Number.h"

#include <charconv>

namespace support {

std::optional<std::int64_t> ParseInteger(std::string_view text, std::int64_t min, std::int64_t max) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  if (value < min || value > max) return std::nullopt;
  return value;
}

}  // namespace support
