#include "support/JsonDepth.h"

#include <gtest/gtest.h>

#include <string>

TEST(JsonWithinDepth, CountsOpenContainersOutsideStrings) {
  const struct {
    std::string text;
    bool withinTwo;
  } cases[] = {
      {R"({"a": [1, 2]})", true},
      {R"({"a": [[1]]})", false},
      {R"([{}, {}, [], {"b": 1}, [2]])", true},  // siblings do not add up
      {R"({"a": "[[[{{{"})", true},           // brackets in a string are text
      {R"({"a": "\"[[[", "b": 1})", true},     // an escaped quote does not end the string
      {R"({"a": "\\", "b": [[1]]})", false},   // an escaped backslash does
      {std::string(10 << 20, '['), false},     // a hostile file: refused without a tree
      {"", true},
  };
  for (const auto& c : cases) EXPECT_EQ(support::JsonWithinDepth(c.text, 2), c.withinTwo) << c.text.substr(0, 40);
}
