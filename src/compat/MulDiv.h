// The platform's rounded multiply-and-divide.
#pragma once

namespace compat {

// number * numerator / denominator with a 64-bit intermediate product,
// rounded to the nearest integer, halves away from zero (MulDiv(5, 1, 2) is 3,
// MulDiv(-5, 1, 2) is -3). Returns -1 when the denominator is 0 or the result
// does not fit into an int, as Windows does; a caller that must tell an
// overflow from a genuine -1 uses MulDivChecked.
int MulDiv(int number, int numerator, int denominator);

// The same computation; false (result untouched) on a zero denominator or a
// result outside int.
bool MulDivChecked(int number, int numerator, int denominator, int& result);

}  // namespace compat
