/*
 * Holds the sheet's helpers: style layering, parsing A1 references, turning a locale number format
 * into the file's notation, and recognising number texts.
 */
#include "Sheet.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace sheet {

// Only members set in over replace this style's. A cell's bold over a column's font name keeps
// both.
Style Style::Merged(const Style& over) const {
  Style s = *this;
  if (over.fontName) s.fontName = over.fontName;
  if (over.bold) s.bold = over.bold;
  if (over.underline) s.underline = over.underline;
  if (over.fontSize) s.fontSize = over.fontSize;
  if (over.fontColor) s.fontColor = over.fontColor;
  if (over.interiorColor) s.interiorColor = over.interiorColor;
  return s;
}

namespace {

// Letters "A".."XFD" -> 1..16384; 0 when not letters or too far.
int ColumnOf(const std::string& letters) {
  if (letters.empty() || letters.size() > 3) return 0;
  int n = 0;
  for (char c : letters) {
    if (!std::isalpha(static_cast<unsigned char>(c))) return 0;
    // Letters count as base-26 digits without a zero. "AB" is 1*26+2 = 28, "XFD" is 24*676+6*26+4
    // = 16384, and "XFE" passes kMaxColumns and gives 0.
    n = n * 26 + (std::toupper(static_cast<unsigned char>(c)) - 'A' + 1);
  }
  return n <= kMaxColumns ? n : 0;
}

}  // namespace

std::optional<Ref> ParseRef(const std::string& text) {
  std::string ref = text;
  if (auto colon = ref.find(':'); colon != std::string::npos) {
    // "B:B" passes, while "A:B" does not. "A1:A1" passes here but is refused below, because a
    // colon is allowed only without a row.
    if (ref.substr(colon + 1) != ref.substr(0, colon)) return std::nullopt;  // only "A:A"
    ref.resize(colon);
  }
  size_t digits = 0;
  while (digits < ref.size() && std::isalpha(static_cast<unsigned char>(ref[digits]))) ++digits;
  const int column = ColumnOf(ref.substr(0, digits));
  if (column == 0) return std::nullopt;
  const std::string rowText = ref.substr(digits);
  if (rowText.empty()) return Ref{column, 0};
  // No leading zero, so "A0" fails. At most seven digits, so atoi stays in range before the
  // kMaxRows check.
  if (rowText.size() > 7 || rowText[0] == '0' || rowText.find_first_not_of("0123456789") != std::string::npos ||
      text.find(':') != std::string::npos)
    return std::nullopt;
  const int row = std::atoi(rowText.c_str());
  if (row > kMaxRows) return std::nullopt;
  return Ref{column, row};
}

std::string FileNumberFormat(const std::string& local) {
  std::string out;
  bool quoted = false;
  for (size_t i = 0; i < local.size(); ++i) {
    const char c = local[i];
    if (c == '"') quoted = !quoted;
    if (!quoted && c == '\\' && i + 1 < local.size()) {
      out += c;
      out += local[++i];
      continue;
    }
    // Outside quotes, "." and "," swap: "##.###.##0,00" becomes "##,###,##0.00".
    out += quoted ? c : c == '.' ? ',' : c == ',' ? '.' : c;
  }
  return out;
}

std::optional<double> NumberOf(const std::string& text) {
  // A leading space is refused because strtod would skip it. The character set already rejects
  // "1,5".
  if (text.empty() || text.size() > 64 || std::isspace(static_cast<unsigned char>(text[0]))) return std::nullopt;
  if (text.find_first_not_of("0123456789+-.eE") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // strtod must use the whole text and give a finite value: "1e3" gives 1000, while "-" and
  // "1e999" give nothing.
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace sheet
