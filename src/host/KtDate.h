// Host dates and times. A database date is the text "YYYYMMDD" (compares as
// text; empty means not set); the display date is "DD.MM.YYYY"; the time text
// is "HHMMSS". "Today" comes from the clock seam (support::Now()).
#pragma once
#include <string>
#include <string_view>

std::string GetKtDate();  // today, "YYYYMMDD"
std::string GetKtTime();  // now, "HHMMSS"

// "YYYYMMDD" -> "DD.MM.YYYY"; "" for anything that is not eight digits.
std::string Db2Date(std::string_view dbDate);
// A date as users and files write it -> "YYYYMMDD": "DD.MM.YYYY", "D.M.YY",
// "DDMMYYYY", "DDMMYY", "YYYY-MM-DD" (ISO, extra text after it ignored) and
// "YYYYMMDD". Two-digit years fall into the 100 years ending ten years after
// today. "" when the text is none of these. The calendar is not checked here.
std::string Date2Db(std::string_view text);

// Date2Db, then "" unless the result is a real calendar date from 1900 on.
std::string CorrectDate(std::string_view text);
// As CorrectDate for a birth date: a two-digit year is the latest one not after
// today, and a date after today is "".
std::string CorrectGebDate(std::string_view text);

// A calendar date with arithmetic. Invalid (IsValid() false) when built from
// a text that is no real date.
class CKtDate {
 public:
  CKtDate() = default;  // invalid
  explicit CKtDate(std::string_view dbDate);
  CKtDate(int year, int month, int day);
  static CKtDate Today();

  bool IsValid() const { return m_valid; }
  int Year() const { return m_year; }
  int Month() const { return m_month; }
  int Day() const { return m_day; }
  std::string GetDbDate() const;  // "YYYYMMDD", "" when invalid
  std::string GetDate() const;    // "DD.MM.YYYY", "" when invalid

  // ISO weekday: 1 Monday ... 7 Sunday; 0 when invalid.
  int DayOfWeek() const;
  CKtDate& AddDays(long days);
  // Months and years keep the day where the target month has it, else its last day.
  CKtDate& AddMonths(int months);
  CKtDate& AddYears(int years);
  // Days from this date to `other` (positive when other is later).
  long DaysUntil(const CKtDate& other) const;
  // Whole years from this date (a birth date) to `on`.
  int AgeOn(const CKtDate& on) const;

  friend bool operator==(const CKtDate& a, const CKtDate& b) { return a.Serial() == b.Serial() && a.m_valid == b.m_valid; }
  friend auto operator<=>(const CKtDate& a, const CKtDate& b) { return a.Serial() <=> b.Serial(); }

  static bool IsLeapYear(int year);
  static int DaysInMonth(int year, int month);

 private:
  long Serial() const;  // days since 1970-01-01 (invalid: a minimum)
  void FromSerial(long days);
  int m_year = 0, m_month = 0, m_day = 0;
  bool m_valid = false;
};
