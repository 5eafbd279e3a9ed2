// The raw-line document: whatever the bytes, parsing and writing back gives
// the same bytes, and edits touch only their own lines.
#include <gtest/gtest.h>

#include "compat/IniDocument.h"

using namespace compat;
using namespace std::string_literals;

TEST(IniDocument, OddInputRoundTripsByteForByte) {
  std::string binary;
  // Two copies of all 256 byte values put CR, LF, NUL and high bytes next to one another in many
  // orders.
  for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
  // The inputs include text without a final line end, lone CRs, NULs, a byte order mark and a
  // section name of 200000 bytes, and each must serialize back unchanged.
  const std::string inputs[] = {
      ""s,
      "no line end at all"s,
      "[s]\nk=v\r\n\r\r\n\n"s,
      "\r\r\r"s,
      "[s]\0k=v\0\r\n=\0\0"s,
      "\xEF\xBB\xBF[bom]\r\nk=v"s,
      "[" + std::string(200000, 'x') + "]\r\n" + std::string(300000, '=') + "\n"s,
      binary + binary,
  };
  for (const auto& in : inputs) {
    SCOPED_TRACE(in.size());
    EXPECT_EQ(IniDocument::Parse(in).Serialize(), in);
  }
}

TEST(IniDocument, ByteOrderMarkIsKeptAndSkipped) {
  auto doc = IniDocument::Parse("\xEF\xBB\xBF[bom]\r\nk=v\r\n");
  EXPECT_EQ(doc.FindValue("bom", "k"), "v");
  doc.SetValue("bom", "k", "w");
  // The edited value stays behind the byte order mark and keeps its line's CRLF.
  EXPECT_EQ(doc.Serialize(), "\xEF\xBB\xBF[bom]\r\nk=w\r\n");
}

TEST(IniDocument, NulBytesAreOrdinaryBytes) {
  auto doc = IniDocument::Parse("[s]\r\nk=a\0b\r\n"s);
  EXPECT_EQ(doc.FindValue("s", "k"), "a\0b"s);
  doc.SetValue("s", "n", "1");
  // A new key is appended at the end of its section with CRLF.
  EXPECT_EQ(doc.Serialize(), "[s]\r\nk=a\0b\r\nn=1\r\n"s);
}

TEST(IniDocument, DuplicateSectionsFirstWinsAndDeleteRemovesAll) {
  // Section names compare without regard to case, so [A] duplicates [a]. Its keys are not merged
  // into the first, and DeleteSection removes both copies with their lines.
  auto doc = IniDocument::Parse("[a]\r\nk=1\r\n[b]\r\n[A]\r\nk=2\r\nj=3\r\n");
  EXPECT_EQ(doc.FindValue("a", "k"), "1");
  EXPECT_EQ(doc.FindValue("a", "j"), std::nullopt);
  EXPECT_EQ(doc.SectionNames(), (std::vector<std::string>{"a", "b"}));
  doc.DeleteSection("a");
  EXPECT_EQ(doc.Serialize(), "[b]\r\n");
}
