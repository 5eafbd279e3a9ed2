#include "support/Atoi.h"

#include <cstdint>
#include <limits>

namespace support {

int Atoi(std::string_view text) {
  size_t i = 0;
  // The C locale's white space: blank, \t \n \v \f \r.
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  constexpr std::int64_t kMax = std::numeric_limits<int>::max();
  constexpr std::int64_t kMinMagnitude = kMax + 1;
  std::int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > kMinMagnitude) magnitude = kMinMagnitude + 1;  // stays saturated
  }
  if (negative) return magnitude >= kMinMagnitude ? std::numeric_limits<int>::min()
                                                  : static_cast<int>(-magnitude);
  return magnitude > kMax ? std::numeric_limits<int>::max() : static_cast<int>(magnitude);
}

}  // namespace support
