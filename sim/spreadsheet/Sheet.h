// The workbook of the spreadsheet program: one sheet of cells and column
// settings, as the automation objects fill it, and the pieces of A1
// references and number formats. No file I/O here (XlsxFile.h writes it).
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace sheet {

constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

// Font and fill of a column or a cell; an unset member leaves the one below.
struct Style {
  std::optional<std::string> fontName;  // CP1252
  std::optional<bool> bold, underline;
  std::optional<double> fontSize;
  std::optional<std::int32_t> fontColor;      // the automation's BGR value
  std::optional<std::int32_t> interiorColor;  // the automation's BGR value
  // `over` on top of this one.
  Style Merged(const Style& over) const;
  bool operator==(const Style&) const = default;
};

struct Column {
  std::string numberFormat;     // as the user's locale writes it ("##.###.##0,00")
  std::optional<double> width;  // characters
  Style style;
};

struct Cell {
  std::string text;  // CP1252, as put
  Style style;
};

// A cell or column reference: "A1" (row 1-based), "A" or "A:A" (a whole
// column: row 0). Nothing for anything else or beyond the sheet's limits.
struct Ref {
  int column = 0;  // 1-based
  int row = 0;     // 0: the whole column
};
std::optional<Ref> ParseRef(const std::string& text);

// The number format in the file's own notation: the locale's "." (thousands)
// and "," (decimal) swapped, quoted and escaped parts left alone.
std::string FileNumberFormat(const std::string& local);
// The number a value text stands for when it is one in the file's notation
// ("1234.56", "-7", "1e3"); nothing for other texts.
std::optional<double> NumberOf(const std::string& text);

struct Sheet {
  std::string name = "Tabelle1";
  std::map<int, Column> columns;                // by 1-based number
  std::map<std::pair<int, int>, Cell> cells;    // (row, column), 1-based
  bool changed = false;
};

}  // namespace sheet
