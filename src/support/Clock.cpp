/*
 * Serves the process-wide "now". The first call of Now, SetFixedNow or ClearFixedNow settles,
 * under the mutex, whether the environment variable is read. A fixed time, when one is set, is
 * returned instead of the system clock. ParseDateTime checks the text character by character and
 * then against the calendar.
 */
#include "support/Clock.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace support {
namespace {

std::mutex g_mutex;
// Set by whichever of Now, SetFixedNow or ClearFixedNow runs first, so after an explicit set or
// clear the environment variable is never read.
bool g_initialised = false;
std::optional<DateTime> g_fixed;

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A February in a year divisible by 100 but not by 400 has 28 days, and one in a year divisible
  // by 400 has 29; m must be 1 to 12, which ParseDateTime checks before it calls this.
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// First use reads MOXFREMD_NOW; a malformed value is ignored (system clock).
void InitLocked() {
  if (g_initialised) return;
  g_initialised = true;
  if (const char* env = std::getenv("MOXFREMD_NOW"); env && *env) g_fixed = ParseDateTime(env);
}

// Pads with zeros to the width, so month 3 becomes "03"; a value wider than the width is written
// in full.
std::string Digits(int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  return buf;
}

}  // namespace

std::string DateTime::DateText() const { return Digits(year, 4) + Digits(month, 2) + Digits(day, 2); }
std::string DateTime::TimeText() const { return Digits(hour, 2) + Digits(minute, 2) + Digits(second, 2); }
std::string DateTime::Text() const { return DateText() + TimeText(); }

std::optional<DateTime> ParseDateTime(std::string_view t) {
  if (t.size() != 8 && t.size() != 14) return std::nullopt;
  for (char c : t)
    if (c < '0' || c > '9') return std::nullopt;
  auto num = [&](size_t pos, size_t len) {
    int v = 0;
    for (size_t i = pos; i < pos + len; ++i) v = v * 10 + (t[i] - '0');
    return v;
  };
  DateTime d;
  d.year = num(0, 4);
  d.month = num(4, 2);
  d.day = num(6, 2);
  if (t.size() == 14) {
    d.hour = num(8, 2);
    d.minute = num(10, 2);
    d.second = num(12, 2);
  }
  // Only digits were accepted, so no field can be negative and only the upper bounds need
  // checking; a year of 0000 fails here.
  if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > DaysInMonth(d.year, d.month) ||
      d.hour > 23 || d.minute > 59 || d.second > 59)
    return std::nullopt;
  return d;
}

DateTime Now() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    InitLocked();
    if (g_fixed) return *g_fixed;
  }
  // Reached only when no time is fixed, after the lock is released; tm counts years from 1900 and
  // months from 0, hence the corrections below.
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

bool SetFixedNow(std::string_view text) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_initialised = true;
  if (text.empty()) {
    g_fixed.reset();
    return true;
  }
  auto parsed = ParseDateTime(text);
  if (!parsed) return false;
  g_fixed = parsed;
  return true;
}

void ClearFixedNow() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_initialised = true;
  g_fixed.reset();
}

}  // namespace support
