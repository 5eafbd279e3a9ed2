#include "support/Number.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

TEST(ParseInteger, TakesOnlyAWholeDecimalNumber) {
  const std::pair<std::string, std::optional<std::int64_t>> cases[] = {
      {"0", 0},
      {"42", 42},
      {"-7", -7},
      {"007", 7},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"+5", std::nullopt},   // no sign but '-'
      {" 5", std::nullopt},   // no blanks either side
      {"5 ", std::nullopt},
      {"12x", std::nullopt},  // atoi would give 12
      {"1.5", std::nullopt},
      {"0x10", std::nullopt},
      {"9223372036854775808", std::nullopt},  // beyond 64 bits
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(support::ParseInteger(text), expected) << "'" << text << "'";
}

TEST(ParseInteger, RefusesValuesOutsideTheRange) {
  EXPECT_EQ(support::ParseInteger("1", 1, 10), 1);
  EXPECT_EQ(support::ParseInteger("10", 1, 10), 10);
  EXPECT_EQ(support::ParseInteger("0", 1, 10), std::nullopt);
  EXPECT_EQ(support::ParseInteger("11", 1, 10), std::nullopt);
  EXPECT_EQ(support::ParseInteger("-1", 0, 10), std::nullopt);
}
