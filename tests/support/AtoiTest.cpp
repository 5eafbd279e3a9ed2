#include "support/Atoi.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

TEST(Atoi, ReadsLeadingDigitsLikeTheCLibrary) {
  const std::pair<std::string, int> cases[] = {
      {"4.5", 4},          {"12,34", 12},        {"  \t-17x", -17}, {"+8", 8},
      {"", 0},             {"x1", 0},            {"- 1", 0},        {"V4", 0},
      {"2147483647", INT_MAX},  {"-2147483648", INT_MIN},
      {"99999999999999999999", INT_MAX},  {"-99999999999999999999", INT_MIN},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(support::Atoi(text), expected) << text;
}

TEST(Strtoul, ReadsLeadingDigitsLikeTheCLibraryWith32BitLongs) {
  const std::pair<std::string, std::uint32_t> cases[] = {
      {"4.5", 4},       {" \t+17x", 17},         {"", 0},          {"x1", 0},
      {"- 1", 0},       {"-0", 0},                {"-1", 4294967295u}, {"-5", 4294967291u},
      {"4294967295", 4294967295u}, {"4294967296", 4294967295u}, {"99999999999999999999", 4294967295u},
      {"-4294967295", 1}, {"-4294967296", 4294967295u},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(support::Strtoul(text), expected) << text;
}
