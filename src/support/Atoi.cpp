/*
 * Parses leading decimal numbers the way the C library's atoi and strtoul do, but saturated, so no
 * text can overflow. LeadingNumber skips white space and an optional sign and accumulates digits,
 * capped one above a limit. Atoi and Strtoul each map that capped magnitude into their own range.
 */
#include "support/Atoi.h"

#include <cstdint>
#include <limits>

namespace support {

namespace {

// The sign and the leading digits' value, saturated just above `limit`.
std::int64_t LeadingNumber(std::string_view text, std::int64_t limit, bool& negative) {
  size_t i = 0;
  // The C locale's white space: blank, \t \n \v \f \r.
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    // Capping at limit+1 keeps the product below the int64 range, since the largest limit is
    // 2^32-1, and still tells the callers that the value ran over.
    if (magnitude > limit) magnitude = limit + 1;  // stays saturated
  }
  return magnitude;
}

}  // namespace

int Atoi(std::string_view text) {
  constexpr std::int64_t kMax = std::numeric_limits<int>::max();
  constexpr std::int64_t kMinMagnitude = kMax + 1;
  bool negative = false;
  const std::int64_t magnitude = LeadingNumber(text, kMinMagnitude, negative);
  // Example: "-2147483648" gives exactly kMinMagnitude, which is INT_MIN; "-99999999999" saturates
  // and also gives INT_MIN.
  if (negative) return magnitude >= kMinMagnitude ? std::numeric_limits<int>::min()
                                                  : static_cast<int>(-magnitude);
  return magnitude > kMax ? std::numeric_limits<int>::max() : static_cast<int>(magnitude);
}

std::uint32_t Strtoul(std::string_view text) {
  constexpr std::int64_t kMax = std::numeric_limits<std::uint32_t>::max();
  bool negative = false;
  const std::int64_t magnitude = LeadingNumber(text, kMax, negative);
  if (magnitude > kMax) return static_cast<std::uint32_t>(kMax);
  // A negative value wraps modulo 2^32: "-1" gives 2^32 - 1 = 4294967295, and "-0" gives 0. A
  // magnitude that ran over returned the maximum above.
  return static_cast<std::uint32_t>(negative ? (kMax + 1 - magnitude) & kMax : magnitude);
}

}  // namespace support
