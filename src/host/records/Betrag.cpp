/*
 * Formats and parses amounts held as cents with a currency flag. Digits builds both the storage
 * text and the display text from the cents; the two differ only in the decimal sign and the
 * grouping sign. FromDb parses storage text back and calls Set only after the whole text has been
 * accepted.
 */
#include "host/records/Betrag.h"

#include <cctype>

namespace {

std::string Digits(std::int64_t cents, char decimal, char grouping) {
  bool negative = cents < 0;
  // Negating in unsigned arithmetic keeps INT64_MIN representable, since its magnitude does not
  // fit in int64.
  std::uint64_t v = negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  std::string whole = std::to_string(v / 100);
  if (grouping) {
    // Separators go in every three digits from the right: for "1234567" one goes in at index 4 and
    // then one at index 1, giving "1.234.567".
    for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3) whole.insert(static_cast<size_t>(i), 1, grouping);
  }
  unsigned frac = static_cast<unsigned>(v % 100);
  std::string out = negative ? "-" : "";
  out += whole;
  out += decimal;
  out += static_cast<char>('0' + frac / 10);
  out += static_cast<char>('0' + frac % 10);
  return out;
}

}  // namespace

std::string CDBetrag::ToDb() const { return Digits(m_cents, '.', 0) + (m_euro ? "" : " DM"); }

bool CDBetrag::FromDb(const std::string& text) {
  size_t i = 0, n = text.size();
  while (i < n && text[i] == ' ') ++i;
  while (n > i && text[n - 1] == ' ') --n;
  bool euro = true;
  // The currency suffix is stripped before the number is read, so text holding only "DM" reads as
  // 0 DM.
  if (n - i >= 2 && text.compare(n - 2, 2, "DM") == 0) {
    euro = false;
    n -= 2;
    while (n > i && text[n - 1] == ' ') --n;
  }
  if (i == n) {
    Set(0, euro);
    return true;
  }
  bool negative = false;
  // At most one leading sign is taken; a second sign fails later as an unknown character.
  if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';
  std::uint64_t whole = 0;
  int frac = 0, fracDigits = 0;
  bool sawDigit = false, sawDecimal = false;
  for (; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isdigit(c)) {
      sawDigit = true;
      if (sawDecimal) {
        if (++fracDigits > 2) return false;
        frac = frac * 10 + (c - '0');
      } else {
        // Refuses a digit before whole * 10 + 9 could leave the 64-bit range.
        if (whole > 900000000000000000ULL) return false;
        whole = whole * 10 + (c - '0');
      }
    } else if ((c == '.' || c == ',') && !sawDecimal) {
      sawDecimal = true;
    } else {
      return false;
    }
  }
  if (!sawDigit) return false;
  // A single fractional digit counts as tenths: "12,5" gives whole 12 and frac 50, so 1250 cents.
  if (fracDigits == 1) frac *= 10;
  std::int64_t cents = static_cast<std::int64_t>(whole * 100 + static_cast<std::uint64_t>(frac));
  Set(negative ? -cents : cents, euro);
  return true;
}

std::string CDBetrag::ToExt() const { return Digits(m_cents, ',', '.'); }

std::string CWBetrag::ToExt() const { return CDBetrag::ToExt() + (m_euro ? " EUR" : " DM"); }
