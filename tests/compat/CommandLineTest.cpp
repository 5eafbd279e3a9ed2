/*
 * Checks that CommandLineToArgv splits a command line by the Windows rules, with the first word
 * handled differently from the rest. It also checks that QuoteArgument and QuoteProgram produce
 * text that splits back to exactly the original arguments.
 */
#include "compat/CommandLine.h"

#include <gtest/gtest.h>

using compat::CommandLineToArgv;
using V = std::vector<std::string>;

TEST(CommandLine, SplitsByTheWindowsRules) {
  struct Case {
    const char* line;
    V args;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"a b  c", {"a", "b", "c"}},
      {"\"C:\\Program Files\\x.exe\" a", {"C:\\Program Files\\x.exe", "a"}},
      {"C:\\a\\\"b c\" d", {"C:\\a\\\"b", "c d"}},  // argv[0]: backslashes and quotes plain, blank ends it
      {"p \"a b\" c", {"p", "a b", "c"}},
      {"p a\\\\b", {"p", "a\\\\b"}},                    // backslashes not before a quote
      {"p a\\\"b", {"p", "a\"b"}},                      // 2n+1 -> literal quote
      {"p a\\\\\"b c\"", {"p", "a\\b c"}},              // 2n -> n and a quote
      {"p \"a\"\"b\" c", {"p", "a\"b", "c"}},           // "" inside quotes
      {"p a\"b\"\" c d", {"p", "ab\" c d"}},
      {"p \"\"", {"p", ""}},
      {"p \"C:\\dir\\\\\"", {"p", "C:\\dir\\"}},
      {" p", {"", "p"}},
  };
  // A line starting with a blank yields an empty program name first, as the last row shows.
  for (const auto& c : cases) EXPECT_EQ(CommandLineToArgv(c.line), c.args) << c.line;
}

TEST(CommandLine, QuotedArgumentsComeBackUnchanged) {
  // The list covers trailing backslashes, embedded quotes, backslashes before a quote, a tab and
  // an empty string. Each is quoted both as needed and always, then split again behind a quoted
  // program path that holds a blank.
  for (std::string a : {"plain", "", "a b", "C:\\dir\\", "say \"hi\"", "\\\\\"", "tab\there", "x\\\\ y"}) {
    for (bool always : {false, true}) {
      std::string quoted = compat::QuoteArgument(a, always);
      if (always) {
        EXPECT_EQ(quoted.front(), '"') << a;
      }
      auto back = CommandLineToArgv(compat::QuoteProgram("C:\\Program Files\\p.exe") + " " + quoted);
      ASSERT_EQ(back.size(), 2u) << a;
      EXPECT_EQ(back[0], "C:\\Program Files\\p.exe");
      EXPECT_EQ(back[1], a);
    }
  }
  // A quote inside a program path cannot be written in argv[0] form, so QuoteProgram gives an
  // empty string.
  EXPECT_EQ(compat::QuoteProgram("C:\\a\"b.exe"), "");
}
