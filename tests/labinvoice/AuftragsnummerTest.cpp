/*
 * Checks the check digit and the splitting of order numbers against the official test list from
 * the standards folder and against hand-made edge cases. OfficialNumbers supplies that list.
 * TestNummer calls TestAuftragsnummer with all nine outputs preset to "unset", so each test can
 * see which fields a given form fills. The compact form, with a six-digit prefix, fills outputs 4
 * to 9; the long form fills all but the fourth. The last test covers APELfdNr2LfdLBlock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "moxfremd/LabRechKZBV.h"
#include "testkit/TestRoot.h"

namespace {

// The official order numbers, one a line, '#' lines are comments.
std::vector<std::string> OfficialNumbers() {
  std::ifstream in(testkit::StandardsPath("laborabrechnung/auftragsnummern-testfaelle.txt"));
  std::vector<std::string> numbers;
  for (std::string line; std::getline(in, line);) {
    // Drops a trailing carriage return so a list saved with CRLF line ends yields the same
    // numbers; otherwise back() in the check-digit comparison would be '\r'.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Empty lines are skipped as well. If the file cannot be opened, the loop reads nothing and
    // the count assertion in the first test fails.
    if (!line.empty() && line[0] != '#') numbers.push_back(line);
  }
  return numbers;
}

// Result of one TestAuftragsnummer call: its return value and the nine outputs in argument order.
struct Split {
  bool ok = false;
  std::string out[9];
};

Split TestNummer(const std::string& nummer) {
  Split s;
  // Presetting a marker lets outputs the call leaves alone be told apart from outputs it writes.
  for (std::string& o : s.out) o = "unset";
  s.ok = CLabRechKZBV::TestAuftragsnummer(nummer, s.out[0], s.out[1], s.out[2], s.out[3],
                                          s.out[4], s.out[5], s.out[6], s.out[7], s.out[8]);
  return s;
}

TEST(Pruefziffer, EveryOfficialTestNumberGetsItsCheckDigit) {
  const std::vector<std::string> numbers = OfficialNumbers();
  ASSERT_EQ(numbers.size(), 55u) << "the official list holds 55 numbers";
  for (const std::string& number : numbers) {
    // Pruefziffer works on everything before the check digit, separators included: for
    // "289202-600-ZE-8040-30-3" that is "289202-600-ZE-8040-30-" with the expected digit '3'.
    const std::string ohne = number.substr(0, number.size() - 1);
    EXPECT_EQ(CLabRechKZBV::Pruefziffer(ohne), number.back()) << number;
    // Letters count by their lower-case code, and "*" stands for "-".
    std::string lower = ohne, stars = ohne;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    std::replace(stars.begin(), stars.end(), '-', '*');
    EXPECT_EQ(CLabRechKZBV::Pruefziffer(lower), number.back()) << lower;
    EXPECT_EQ(CLabRechKZBV::Pruefziffer(stars), number.back()) << stars;
  }
}

TEST(Pruefziffer, ForeignCharactersGiveQuestionMark) {
  for (const char* text : {"12/3-", "12 3", "1+2", "ZE.", "a{", "x\xE4", "\t1", "A_B"}) {
    EXPECT_EQ(CLabRechKZBV::Pruefziffer(text), '?') << text;
  }
  // Empty input yields '0', not '?'.
  EXPECT_EQ(CLabRechKZBV::Pruefziffer(""), '0');
  EXPECT_EQ(CLabRechKZBV::Pruefziffer("5"), '1');   // doubled: 10 - 9
  EXPECT_EQ(CLabRechKZBV::Pruefziffer("05"), '5');  // second place is not doubled
  EXPECT_EQ(CLabRechKZBV::Pruefziffer("d"), '0');   // 'd' is 100
}

TEST(TestAuftragsnummer, SplitsCompactAndLongNumbers) {
  const Split compact = TestNummer("289202-600-ZE-8040-30-3");
  ASSERT_TRUE(compact.ok);
  // Compact form: outputs 1 to 3 stay untouched and the six fields land in outputs 4 to 9.
  const std::string expectCompact[9] = {"unset", "unset", "unset", "289202", "600",
                                        "ZE",    "8040",  "30",    "3"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(compact.out[i], expectCompact[i]) << "out" << i + 1;

  // '*' separates fields just as '-' does.
  const Split stars = TestNummer("289202*600*ZE*8040*30*3");
  ASSERT_TRUE(stars.ok);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(stars.out[i], expectCompact[i]) << "out" << i + 1;

  const Split lang = TestNummer("37-9999-1-29-KFO-1-22-3");
  ASSERT_TRUE(lang.ok);
  // Long form: its eight fields fill every output except the fourth.
  const std::string expectLang[9] = {"37", "9999", "1", "unset", "29", "KFO", "1", "22", "3"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(lang.out[i], expectLang[i]) << "out" << i + 1;
}

TEST(TestAuftragsnummer, RefusesMalformedNumbers) {
  for (const char* bad : {
           "28920-600-ZE-8040-30-3",     // compact prefix not six digits
           "2892021-600-ZE-8040-30-3",
           "289202-600-ZE-8040-30-31",   // check digit longer than one
           "289202-600-123-8040-30-3",   // numeric plan kind
           "289202--ZE-8040-30-3",       // empty patient number
           "289202-600-ZE-8040--3",      // empty order number
           "289202-F2145-ZE-17160-387-8",  // patient numbers here are numeric
           "289202-600-ZE-8040-30",      // five fields
           "37-9999-1-29-KFO-1-22",      // seven
           "37-9999-x-29-KFO-1-22-3",    // long prefix not numeric
           "37-9999-1-29-KFO-1-22-a",
           "",
           "289202-600-ZE-8040-30-3-",
       }) {
    EXPECT_FALSE(TestNummer(bad).ok) << bad;
  }
}

TEST(TestAuftragsnummer, AcceptsOfficialNumbersWithNumericPatientNumbers) {
  // Official numbers whose patient field is not all digits are skipped, so only the rest must
  // pass.
  for (const std::string& number : OfficialNumbers()) {
    const Split s = TestNummer(number);
    // An "unset" field means the splitter never reached it, which counts as not numeric here.
    const bool patientNumeric = s.out[4] != "unset" &&
                                std::all_of(s.out[4].begin(), s.out[4].end(), ::isdigit);
    if (!patientNumeric) continue;  // the practice's patient numbers are digits
    EXPECT_TRUE(s.ok) << number;
    // The ninth output holds the check digit as a one-character string.
    EXPECT_EQ(s.out[8], std::string(1, number.back())) << number;
  }
}

TEST(APELfdNr2LfdLBlock, DropsFirstCharacterAndRightAlignsInThree) {
  // The first character is dropped and the rest is right-aligned in three. "25" gives "  5". A
  // rest longer than three, such as "1234", is not cut. An empty or non-numeric rest gives "  0".
  const std::pair<const char*, const char*> cases[] = {
      {"25", "  5"}, {"A12", " 12"}, {"11234", "1234"}, {"1", "  0"}, {"", "  0"}, {"9x7", "  0"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(CLabRechKZBV::APELfdNr2LfdLBlock(in), out) << in;
}

}  // namespace
