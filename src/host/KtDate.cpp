/*
 * Parses typed dates into the database form "YYYYMMDD" and turns that back into "DD.MM.YYYY";
 * CKtDate does the date arithmetic. Parse turns ISO, eight-digit, six-digit and dotted texts into
 * database text without range checks. CorrectDate and CorrectGebDate then validate the result
 * through CKtDate and reject years before 1900. CKtDate counts days from 1970-01-01, so adding
 * days, weekdays and differences all work on one serial number.
 */
#include "host/KtDate.h"

#include <climits>
#include <cstdio>
#include <optional>

#include "support/Clock.h"

namespace {

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

int Num(std::string_view s) {
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

std::string DbText(int y, int m, int d) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", y, m, d);
  return buffer;
}

enum class Century { General, Birth };

// With the current year 2024, for birth dates "30" becomes 1930 because 2030 lies ahead, and "24"
// stays 2024. Otherwise "34" is 2034, while "35", more than ten years ahead, becomes 1935.
int FullYear(int twoDigits, Century century) {
  int current = support::Now().year;
  int base = current / 100 * 100;
  int year = base + twoDigits;
  if (century == Century::Birth) return year > current ? year - 100 : year;
  if (year > current + 10) year -= 100;
  else if (year <= current - 90) year += 100;
  return year;
}

std::string Parse(std::string_view text, Century century) {
  // Trim blanks around the text.
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // ISO form: anything after the tenth character, such as a time, is ignored.
  if (text.size() >= 10 && AllDigits(text.substr(0, 4)) && text[4] == '-' && AllDigits(text.substr(5, 2)) && text[7] == '-' &&
      AllDigits(text.substr(8, 2)))
    return DbText(Num(text.substr(0, 4)), Num(text.substr(5, 2)), Num(text.substr(8, 2)));
  if (AllDigits(text)) {
    if (text.size() == 8) {
      // "YYYYMMDD" when it reads as a year from 1000 on and a month; else "DDMMYYYY".
      int y = Num(text.substr(0, 4)), m = Num(text.substr(4, 2));
      // "20240305" reads as year 2024, month 03 and is kept. "05032024" gives year 503, so it is
      // read as day 05, month 03, year 2024.
      if (y >= 1000 && m >= 1 && m <= 12) return std::string(text);
      return DbText(Num(text.substr(4, 4)), Num(text.substr(2, 2)), Num(text.substr(0, 2)));
    }
    // Six digits are DDMMYY: "050324" gives day 5, month 3 and the year from FullYear.
    if (text.size() == 6) return DbText(FullYear(Num(text.substr(4, 2)), century), Num(text.substr(2, 2)), Num(text.substr(0, 2)));
    return {};
  }
  // D.M.YY / DD.MM.YYYY
  auto dot1 = text.find('.');
  if (dot1 == std::string_view::npos) return {};
  auto dot2 = text.find('.', dot1 + 1);
  if (dot2 == std::string_view::npos) return {};
  auto d = text.substr(0, dot1), m = text.substr(dot1 + 1, dot2 - dot1 - 1), y = text.substr(dot2 + 1);
  // Day and month may have one or two digits, as in "5.3.24"; the year needs two or four.
  if (!AllDigits(d) || !AllDigits(m) || !AllDigits(y) || d.size() > 2 || m.size() > 2) return {};
  int year;
  if (y.size() == 4) year = Num(y);
  else if (y.size() == 2) year = FullYear(Num(y), century);
  else return {};
  return DbText(year, Num(m), Num(d));
}

}  // namespace

std::string GetKtDate() { return support::Now().DateText(); }
std::string GetKtTime() { return support::Now().TimeText(); }

std::string Db2Date(std::string_view db) {
  if (db.size() != 8 || !AllDigits(db)) return {};
  return std::string(db.substr(6, 2)) + "." + std::string(db.substr(4, 2)) + "." + std::string(db.substr(0, 4));
}

std::string Date2Db(std::string_view text) { return Parse(text, Century::General); }

std::string CorrectDate(std::string_view text) {
  std::string db = Parse(text, Century::General);
  CKtDate date(db);
  return date.IsValid() && date.Year() >= 1900 ? db : std::string();
}

std::string CorrectGebDate(std::string_view text) {
  std::string db = Parse(text, Century::Birth);
  CKtDate date(db);
  // A birth date also must not lie after today.
  if (!date.IsValid() || date.Year() < 1900 || date > CKtDate::Today()) return {};
  return db;
}

// ---- CKtDate ----

bool CKtDate::IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int CKtDate::DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

CKtDate::CKtDate(int y, int m, int d) {
  // Out-of-range parts, such as 31 April, leave the members untouched.
  if (y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m)) {
    m_year = y;
    m_month = m;
    m_day = d;
    m_valid = true;
  }
}

CKtDate::CKtDate(std::string_view db) {
  if (db.size() == 8 && AllDigits(db)) *this = CKtDate(Num(db.substr(0, 4)), Num(db.substr(4, 2)), Num(db.substr(6, 2)));
}

CKtDate CKtDate::Today() {
  auto now = support::Now();
  return CKtDate(now.year, now.month, now.day);
}

std::string CKtDate::GetDbDate() const { return m_valid ? DbText(m_year, m_month, m_day) : std::string(); }
std::string CKtDate::GetDate() const { return Db2Date(GetDbDate()); }

// Days from civil date (proleptic Gregorian), after H. Hinnant's algorithm.
long CKtDate::Serial() const {
  if (!m_valid) return LONG_MIN;
  // March-based years put January and February in the previous year, so a leap day ends its year.
  // For 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 135080, and 4*146097+135080-719468 = 0.
  long y = m_year - (m_month <= 2 ? 1 : 0);
  long era = (y >= 0 ? y : y - 399) / 400;
  long yoe = y - era * 400;
  long mp = (m_month + 9) % 12;
  long doy = (153 * mp + 2) / 5 + m_day - 1;
  long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CKtDate::FromSerial(long z) {
  z += 719468;
  long era = (z >= 0 ? z : z - 146096) / 146097;
  long doe = z - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long y = yoe + era * 400;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153;
  int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *this = CKtDate(static_cast<int>(y + (m <= 2 ? 1 : 0)), m, d);
}

int CKtDate::DayOfWeek() const {
  if (!m_valid) return 0;
  long s = Serial();  // 1970-01-01 was a Thursday (4)
  // Adding 7 makes a negative remainder non-negative. Serial 0 gives (0+7+3)%7 = 3, so the result
  // is 4, with Monday as 1 and Sunday as 7.
  long wd = ((s % 7) + 7 + 3) % 7;  // 0 = Monday
  return static_cast<int>(wd) + 1;
}

CKtDate& CKtDate::AddDays(long days) {
  if (m_valid) FromSerial(Serial() + days);
  return *this;
}

CKtDate& CKtDate::AddMonths(int months) {
  if (!m_valid) return *this;
  long total = static_cast<long>(m_year) * 12 + (m_month - 1) + months;
  int y = static_cast<int>(total / 12), m = static_cast<int>(total % 12) + 1;
  // The day is clamped to the new month: 31 January 2024 plus one month gives 29 February 2024.
  int d = std::min(m_day, DaysInMonth(y, m));
  *this = CKtDate(y, m, d);
  return *this;
}

CKtDate& CKtDate::AddYears(int years) { return AddMonths(years * 12); }

long CKtDate::DaysUntil(const CKtDate& other) const {
  if (!m_valid || !other.m_valid) return 0;
  return other.Serial() - Serial();
}

int CKtDate::AgeOn(const CKtDate& on) const {
  if (!m_valid || !on.m_valid) return 0;
  int age = on.m_year - m_year;
  // The age is one less until the birthday has come: for someone born on 29 February, on 28
  // February of a common year the age has not risen yet.
  if (on.m_month < m_month || (on.m_month == m_month && on.m_day < m_day)) --age;
  return age;
}
