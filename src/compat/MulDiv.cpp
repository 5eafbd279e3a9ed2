/*
 * Computes number * numerator / denominator in 64 bits, rounding to nearest with halves away from
 * zero, and reports a zero denominator or an out-of-int result.
 */
#include "compat/MulDiv.h"

#include <cstdint>
#include <limits>

namespace compat {

bool MulDivChecked(int number, int numerator, int denominator, int& result) {
  if (denominator == 0) return false;
  // |int| * |int| <= 2^62, so the product always fits.
  const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
  const std::int64_t divisor = denominator;
  // Division truncates toward zero, and the remainder then rounds. For 5*1/2 the quotient is 2
  // with remainder 1; since 2*1 >= 2 it becomes 3. For -5*1/2 it is -2 with remainder -1; the
  // signs differ, so it becomes -3.
  std::int64_t quotient = product / divisor;
  const std::int64_t remainder = product % divisor;
  // 2|r| cannot overflow: |r| < |d| <= 2^31.
  const std::int64_t absRemainder = remainder < 0 ? -remainder : remainder;
  const std::int64_t absDivisor = divisor < 0 ? -divisor : divisor;
  if (2 * absRemainder >= absDivisor) {
    quotient += ((product < 0) != (divisor < 0)) ? -1 : 1;
  }
  // The check comes after rounding, because rounding can push a quotient at the edge out of range.
  if (quotient < std::numeric_limits<int>::min() || quotient > std::numeric_limits<int>::max()) {
    return false;
  }
  result = static_cast<int>(quotient);
  return true;
}

int MulDiv(int number, int numerator, int denominator) {
  int result = -1;
  return MulDivChecked(number, numerator, denominator, result) ? result : -1;
}

}  // namespace compat
