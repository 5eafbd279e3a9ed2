#include <gtest/gtest.h>

#include "support/CodePage.h"

using namespace support;
using namespace support::literals;

TEST(CodePage, RoundTripsGermanTextAndEuro) {
  std::string ansi = "\xC4\xD6\xDC\xE4\xF6\xFC\xDF \x80";  // ÄÖÜäöüß €
  EXPECT_EQ(AnsiToUtf8(ansi), "ÄÖÜäöüß €");
  EXPECT_EQ(Utf8ToAnsi("ÄÖÜäöüß €"), ansi);
  EXPECT_EQ("Größe"_ansi, "Gr\xF6\xDF" "e");
}

TEST(CodePage, EveryCp1252ByteRoundTrips) {
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  std::string utf8 = AnsiToUtf8(all);
  EXPECT_TRUE(IsValidUtf8(utf8));
  EXPECT_EQ(Utf8ToAnsi(utf8), all);
}

TEST(CodePage, UnmappableAndInvalidBecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToAnsi("a\xE2\x88\x9E" "b"), "a?b");  // infinity sign
  EXPECT_EQ(Utf8ToAnsi("a\xFF" "b"), "a?b");          // invalid byte
  EXPECT_EQ(Utf8ToAnsi("a\xC3"), "a?");               // cut sequence
}

TEST(CodePage, Oem850) {
  EXPECT_EQ(OemToAnsi("\x8E\x99\x9A\xE1"), "\xC4\xD6\xDC\xDF");  // ÄÖÜß
  EXPECT_EQ(AnsiToOem("\xC4\xD6\xDC\xDF"), "\x8E\x99\x9A\xE1");
}

TEST(CodePage, ValidatesUtf8) {
  EXPECT_TRUE(IsValidUtf8("plain"));
  EXPECT_TRUE(IsValidUtf8("\xF0\x9F\x98\x80"));
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));      // overlong
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // surrogate
  EXPECT_FALSE(IsValidUtf8("\xE2\x82"));      // cut
}
