/*
 * Checks a value text against a GDPDU column type before CGDPDUTable writes it, and formats cents
 * as amounts.
 */
#include "gdpdu/GDPDUWerte.h"

namespace gdpdu {
namespace {

bool IstZiffer(char c) { return c >= '0' && c <= '9'; }

bool NurZiffern(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!IstZiffer(c)) return false;
  return true;
}

std::string_view OhneVorzeichen(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  return text;
}

}  // namespace

bool IstDatum(std::string_view text) {
  if (text.size() != 8 || !NurZiffern(text)) return false;
  const int monat = (text[4] - '0') * 10 + (text[5] - '0');
  const int tag = (text[6] - '0') * 10 + (text[7] - '0');
  // Only the ranges are checked, not the month's length or the year, so "20230231" passes.
  return monat >= 1 && monat <= 12 && tag >= 1 && tag <= 31;
}

bool PasstZuSpalte(std::string_view value, GDPDUFieldType type, int maxLength) {
  // An empty value fits any column, a length-limited text column included.
  if (value.empty()) return true;
  switch (type) {
    case GDPDU_DATUM: return IstDatum(value);
    case GDPDU_ZAHL: return NurZiffern(OhneVorzeichen(value));
    case GDPDU_BETRAG: {
      const std::string_view zahl = OhneVorzeichen(value);
      // -12,34 loses its sign and becomes 12,34: size 5, the comma at index 2, the digits 12
      // before it and 34 after it.
      return zahl.size() >= 4 && zahl[zahl.size() - 3] == ',' && NurZiffern(zahl.substr(0, zahl.size() - 3)) &&
             NurZiffern(zahl.substr(zahl.size() - 2));
    }
    case GDPDU_TEXT: break;
  }
  return maxLength <= 0 || value.size() <= static_cast<size_t>(maxLength);
}

std::string Betrag(std::int64_t cents) {
  // Through unsigned arithmetic, so the most negative value has a magnitude.
  const bool negativ = cents < 0;
  const std::uint64_t betrag = negativ ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  const std::uint64_t rest = betrag % 100;
  // 1205 gives "12" and rest 5 padded to ",05", so "12,05"; 1230 gives "12,30".
  return (negativ ? "-" : "") + std::to_string(betrag / 100) + (rest < 10 ? ",0" : ",") + std::to_string(rest);
}

}  // namespace gdpdu
