// The clock seam: the host's "now" (local wall-clock time). It can be fixed
// with MOXFREMD_NOW=YYYYMMDDHHMMSS, the CLI's --now or SetFixedNow, so date
// rules can be tested and shown. Elapsed time (timers, time-outs) always uses
// the real steady clock and is not affected.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace support {

struct DateTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;

  // "YYYYMMDD", the host's database date text.
  std::string DateText() const;
  // "HHMMSS".
  std::string TimeText() const;
  // "YYYYMMDDHHMMSS".
  std::string Text() const;
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// Parses "YYYYMMDDHHMMSS" (or "YYYYMMDD", time 00:00:00) and checks that the
// date exists. Nothing on malformed text.
std::optional<DateTime> ParseDateTime(std::string_view text);

// The current local time: the fixed time when one is set, else the system clock.
DateTime Now();

// Fixes "now" for this process; an empty text returns to the system clock.
// Returns false (and changes nothing) when the text is not a valid time.
bool SetFixedNow(std::string_view text);
void ClearFixedNow();

}  // namespace support
