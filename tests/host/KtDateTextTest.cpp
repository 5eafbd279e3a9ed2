#include <gtest/gtest.h>

#include "host/KtDate.h"
#include "host/KtText.h"
#include "support/Clock.h"

namespace {
struct FixedNow {
  explicit FixedNow(const char* ts) { EXPECT_TRUE(support::SetFixedNow(ts)); }
  ~FixedNow() { support::ClearFixedNow(); }
};
}  // namespace

TEST(KtDate, TodayAndConversions) {
  FixedNow now("20240315093007");
  EXPECT_EQ(GetKtDate(), "20240315");
  EXPECT_EQ(GetKtTime(), "093007");
  EXPECT_EQ(Db2Date("20240315"), "15.03.2024");
  EXPECT_EQ(Db2Date("2024031"), "");
  EXPECT_EQ(Db2Date(""), "");

  struct Case {
    const char* in;
    const char* date2db;
    const char* correct;
    const char* correctGeb;
  } cases[] = {
      {"15.03.2024", "20240315", "20240315", "20240315"},
      {"1.2.24", "20240201", "20240201", "20240201"},
      {"1.2.30", "20300201", "20300201", "19300201"},  // two-digit year: future allowed, not for a birth
      {"1.2.35", "19350201", "19350201", "19350201"},
      {"2024-03-16T10:00:00", "20240316", "20240316", ""},  // a birth date after today
      {"150324", "20240315", "20240315", "20240315"},
      {"15031960", "19600315", "19600315", "19600315"},
      {"20230229", "20230229", "", ""},  // no such day
      {"31.04.2020", "20200431", "", ""},
      {"00000000", "00000000", "", ""},
      {"heute", "", "", ""},
      {"", "", "", ""},
      {"1.2.3", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Date2Db(c.in), c.date2db);
    EXPECT_EQ(CorrectDate(c.in), c.correct);
    EXPECT_EQ(CorrectGebDate(c.in), c.correctGeb);
  }
}

TEST(KtDate, Arithmetic) {
  CKtDate d("20240131");
  ASSERT_TRUE(d.IsValid());
  EXPECT_EQ(CKtDate(d).AddMonths(1).GetDbDate(), "20240229");  // clamped to the month's end
  EXPECT_EQ(CKtDate(d).AddMonths(-2).GetDbDate(), "20231130");
  EXPECT_EQ(CKtDate("20240229").AddYears(1).GetDbDate(), "20250228");
  EXPECT_EQ(CKtDate(d).AddDays(30).GetDbDate(), "20240301");
  EXPECT_EQ(CKtDate(d).AddDays(-31).GetDbDate(), "20231231");
  EXPECT_EQ(CKtDate("19691231").AddDays(1).GetDbDate(), "19700101");
  EXPECT_EQ(CKtDate("20240101").DaysUntil(CKtDate("20250101")), 366);
  EXPECT_EQ(CKtDate("20240315").DayOfWeek(), 5);  // Friday
  EXPECT_EQ(CKtDate("20000101").DayOfWeek(), 6);  // Saturday
  EXPECT_EQ(CKtDate("19600316").AgeOn(CKtDate("20240315")), 63);
  EXPECT_EQ(CKtDate("19600315").AgeOn(CKtDate("20240315")), 64);
  EXPECT_LT(CKtDate("20231231"), CKtDate("20240101"));
  EXPECT_EQ(CKtDate(2024, 2, 30).IsValid(), false);
  EXPECT_EQ(CKtDate("2024ab01").GetDbDate(), "");
  EXPECT_EQ(CKtDate().DayOfWeek(), 0);
}

TEST(KtText, Functions) {
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(GetMidStr("<a><r>x</r></a>", "<r>", "</r>"), "x");
  std::string mid = "old";
  EXPECT_FALSE(GetMidStr("<r>x", "<r>", "</r>", mid));
  EXPECT_EQ(mid, "");
  EXPECT_EQ(GetMidStr("key=value", "=", ""), "value");
  EXPECT_EQ(LeftFix("ab", 4), "ab  ");
  EXPECT_EQ(LeftFix("abcdef", 4), "abcd");
  EXPECT_EQ(RightFix("ab", 4), "  ab");
  EXPECT_EQ(RightFix("abcdef", 4), "abcd");
  EXPECT_EQ(Blank(3), "   ");
  EXPECT_EQ(itoc(-42), "-42");
  EXPECT_TRUE(IsNumeric("0123"));
  EXPECT_FALSE(IsNumeric(""));
  EXPECT_FALSE(IsNumeric("-1"));
  EXPECT_FALSE(IsNumeric("1 "));
  EXPECT_EQ(SeparatedStrToVec("a;;b;", ';'), (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_TRUE(SeparatedStrToVec("", ';').empty());
  EXPECT_EQ(LineBreak("eins zwei drei vier", 10), "eins zwei\ndrei vier");
  EXPECT_EQ(LineBreak("ab\ncdefghijkl x", 4), "ab\ncdef\nghij\nkl x");
}
