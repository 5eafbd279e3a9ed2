/*
 * Checks MulDiv, which multiplies two ints, divides by a third and rounds half away from zero,
 * answering -1 on a zero divisor or a result outside int. It also checks MulDivChecked, which
 * tells those failures apart from a true -1.
 */
#include "compat/MulDiv.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct Case {
  int number, numerator, denominator, expected;
};

TEST(MulDiv, RoundsHalfAwayFromZeroAndAnswersMinusOneOnOverflow) {
  const Case cases[] = {
      {5, 1, 2, 3},          {-5, 1, 2, -3},       {5, -1, 2, -3},
      {5, 1, -2, -3},        {-5, -1, -2, -3},     {-5, -1, 2, 3},      {4, 1, 8, 1},
      {3, 1, 8, 0},          {-3, 1, 8, 0},        {333, 70, 1000, 23},
      {1000, 70, 1000, 70},  {7, 1, 0, -1},        {INT_MAX, 2, 1, -1},
      {INT_MIN, 1, -1, -1},  {INT_MIN, 1, 1, INT_MIN},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},  // needs the 64-bit product
      {INT_MAX, 1000, 1000, INT_MAX},
  };
  // For example, 333 * 70 = 23310, and dividing by 1000 gives 23.31, which rounds to 23. 5 * 1 / 2
  // = 2.5 rounds to 3, and INT_MIN * 1 / -1 exceeds INT_MAX, so it gives -1.
  for (const Case& c : cases) {
    EXPECT_EQ(compat::MulDiv(c.number, c.numerator, c.denominator), c.expected)
        << c.number << " * " << c.numerator << " / " << c.denominator;
  }
}

TEST(MulDiv, CheckedFormTellsOverflowFromMinusOne) {
  int result = 42;
  // A true result of -1 returns true.
  EXPECT_TRUE(compat::MulDivChecked(-1, 1, 1, result));
  EXPECT_EQ(result, -1);
  result = 42;
  EXPECT_FALSE(compat::MulDivChecked(INT_MAX, 2, 1, result));
  EXPECT_FALSE(compat::MulDivChecked(1, 1, 0, result));
  // After both failures result still holds 42, so the output is written only on success.
  EXPECT_EQ(result, 42);
}

}  // namespace
