/*
 * Tests parsing of the published bank code directory files and the update of the installed
 * directory built on it. ParseBankFile takes raw bytes in Latin-1 or UTF-8, with LF or CRLF line
 * ends, and returns the directory as Latin-1 with counts of records and banks, or an error naming
 * the offending line. UpdateBankDirectory reads a file, parses it and replaces the installed
 * directory only when the parse succeeds.
 */
#include <gtest/gtest.h>

#include "payment/BankFile.h"
#include "testkit/TestRoot.h"

namespace {

// Reads a file of the test standards directory byte for byte.
std::string Standard(const char* name) {
  return testkit::ReadFileBytes(testkit::StandardsPath(std::string("bundesbank-blz/") + name));
}

TEST(BankFile, PublishedFilesInEitherEncodingGiveTheSameLatin1Directory) {
  auto latin1 = payment::ParseBankFile(Standard("blz_excerpt_2013_latin1.txt"));
  auto utf8 = payment::ParseBankFile(Standard("blz_excerpt_2013_utf8.txt"));
  auto crlf = payment::ParseBankFile(Standard("blz_excerpt_20200420_latin1_crlf.txt"));
  ASSERT_TRUE(latin1.ok() && utf8.ok() && crlf.ok());
  // After conversion the UTF-8 file equals the Latin-1 file exactly, and the bank count is below
  // the record count.
  EXPECT_EQ(latin1->latin1, utf8->latin1);
  EXPECT_EQ(latin1->records, 25u);
  EXPECT_EQ(latin1->banks, 21u);
  EXPECT_EQ(crlf->records, 23u);
  EXPECT_EQ(crlf->latin1, Standard("blz_excerpt_20200420_latin1_crlf.txt")) << "the published file is taken byte for byte";
  // The converted text holds single Latin-1 bytes where the UTF-8 input had multibyte sequences.
  EXPECT_NE(utf8->latin1.find("Pl\xF6n"), std::string::npos);
}

TEST(BankFile, ABadRecordRefusesTheWholeFileNamingItsLine) {
  const std::string good = Standard("blz_excerpt_20200420_latin1_crlf.txt");
  const std::string first = good.substr(0, good.find("\r\n"));
  auto with = [&](size_t column, const char* text) {
    std::string line = first;
    line.replace(column - 1, std::string(text).size(), text);
    return good + line + "\r\n";
  };
  struct Row { std::string bytes; const char* error; };
  const Row rows[] = {
      {good + first.substr(0, 100) + "\r\n", "line 24: record of 100 characters"},
      {with(1, "1000000X"), "line 24: bad BLZ"},
      {with(1, "01000000"), "line 24: bad BLZ"},
      {with(9, "3"), "line 24: bad Merkmal"},
      {with(151, "a1"), "line 24: bad Pruefziffermethode"},
      {with(159, "X"), "line 24: bad Aenderungskennzeichen"},
      {with(160, "2"), "line 24: bad BLZ-Loeschung"},
      {"", "no bank record"},
      {"\r\n\r\n", "no bank record"},
      {"10000000 Bank \xE2\x82\xAC" + std::string(155, ' ') + "\n", "outside ISO-8859-1"},
  };
  for (const Row& r : rows) {
    auto parsed = payment::ParseBankFile(r.bytes);
    ASSERT_FALSE(parsed.ok()) << r.error;
    EXPECT_NE(parsed.error().message.find(r.error), std::string::npos) << parsed.error().message;
  }
}

class BankUpdate : public testkit::TestRoot {};

TEST_F(BankUpdate, ARefusedFileLeavesTheDirectoryAsItWas) {
  ASSERT_TRUE(payment::UpdateBankDirectory(testkit::StandardsPath("bundesbank-blz/blz_excerpt_2013_utf8.txt")).ok());
  const std::string before = testkit::ReadFileBytes(payment::BankDirectoryFile());
  testkit::WriteFileBytes(Root() / "bad.txt", Standard("blz_excerpt_2013_latin1.txt") + "garbage\n");
  auto refused = payment::UpdateBankDirectory(Root() / "bad.txt");
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message.find("line 26"), std::string::npos) << refused.error().message;
  EXPECT_EQ(testkit::ReadFileBytes(payment::BankDirectoryFile()), before);
  EXPECT_FALSE(payment::UpdateBankDirectory(Root() / "missing.txt").ok());
  EXPECT_EQ(testkit::ReadFileBytes(payment::BankDirectoryFile()), before);
}

}  // namespace
