// Values of the data files: whether a text fits a column type, and the
// texts of amounts in the format's form. The checks are inline: they run for
// every value of every row.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "moxfremd/GDPDU.h"

namespace gdpdu {

namespace detail {

inline bool IstZiffer(char c) { return c >= '0' && c <= '9'; }

// Eight bytes at a time: every byte 0x30..0x3F, and none of them passes 0x39
// when 6 is added (no byte can carry into the next).
[[gnu::always_inline]] inline bool NurZiffern(std::string_view text) {
  if (text.empty()) return false;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    if ((w & 0xF0F0F0F0F0F0F0F0ULL) != 0x3030303030303030ULL ||
        ((w + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL) != 0x3030303030303030ULL)
      return false;
  }
  for (; i < text.size(); ++i)
    if (!IstZiffer(text[i])) return false;
  return true;
}

[[gnu::always_inline]] inline std::string_view OhneVorzeichen(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  return text;
}

}  // namespace detail

// "YYYYMMDD" with month 01..12 and day 01..31.
[[gnu::always_inline]] inline bool IstDatum(std::string_view text) {
  if (text.size() != 8 || !detail::NurZiffern(text)) return false;
  const int monat = (text[4] - '0') * 10 + (text[5] - '0');
  const int tag = (text[6] - '0') * 10 + (text[7] - '0');
  return monat >= 1 && monat <= 12 && tag >= 1 && tag <= 31;
}

// Whether `value` can stand in a column of `type`: empty always; a date
// "YYYYMMDD"; an amount "-1234,56" (digits, a comma, two digits); a whole
// number "-42"; a text of at most maxLength characters (maxLength <= 0: any;
// the maximum length counts for text columns only).
[[gnu::always_inline]] inline bool PasstZuSpalte(std::string_view value, GDPDUFieldType type, int maxLength = 0) {
  if (value.empty()) return true;
  switch (type) {
    case GDPDU_DATUM: return IstDatum(value);
    case GDPDU_ZAHL: return detail::NurZiffern(detail::OhneVorzeichen(value));
    case GDPDU_BETRAG: {
      const std::string_view zahl = detail::OhneVorzeichen(value);
      const size_t n = zahl.size();
      return n >= 4 && zahl[n - 3] == ',' && detail::IstZiffer(zahl[n - 2]) && detail::IstZiffer(zahl[n - 1]) &&
             detail::NurZiffern(zahl.substr(0, n - 3));
    }
    case GDPDU_TEXT: break;
  }
  return maxLength <= 0 || value.size() <= static_cast<size_t>(maxLength);
}

// Cents as an amount with decimal comma and no grouping: -5 -> "-0,05".
std::string Betrag(std::int64_t cents);

}  // namespace gdpdu
