#include "support/LineEscape.h"

#include <gtest/gtest.h>

#include <string>

TEST(EscapeLineField, NoValueCanAddALineOrAField) {
  const std::pair<std::string, std::string> cases[] = {
      {"M\xFCller, Hans", "M\xFCller, Hans"},  // CP1252 stays
      {"a\tb", "a\\tb"},
      {"x\n2\tForged\t19000101", "x\\n2\\tForged\\t19000101"},
      {"a\r\nb", "a\\r\\nb"},
      {"C:\\Mox\\a.txt", "C:\\\\Mox\\\\a.txt"},
      {"\\n", "\\\\n"},  // text that looks like an escape stays apart from one
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x1B[2J\x7F", "\\x1B[2J\\x7F"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(support::EscapeLineField(in), out) << in;
}
