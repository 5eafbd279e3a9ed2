/*
 * Writes a Sheet with libxlsxwriter into a ".part" file beside the target, then renames that file
 * over the target. Columns are written first, then cells. Both ask Formats for an lxw_format, so
 * equal combinations of number format and style share one format. A cell's format is its column's
 * number format, with the column's style merged under the cell's own.
 */
#include "XlsxFile.h"

#include <xlsxwriter.h>

#include <map>
#include <tuple>

#include "support/CodePage.h"

namespace sheet {
namespace {

// The automation's colours are 0x00BBGGRR, the file's 0xRRGGBB.
lxw_color_t Rgb(std::int32_t bgr) {
  const auto v = static_cast<std::uint32_t>(bgr);
  // Swaps the low and high bytes: 0x0000FF, red in BGR, becomes 0xFF0000.
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

// One lxw_format per distinct (number format, style), made on first use.
class Formats {
 public:
  explicit Formats(lxw_workbook* book) : m_book(book) {}
  lxw_format* Get(const std::string& numberFormat, const Style& style) {
    // An unset font name gets "\x01" so it differs from any set name. An unset bold or underline
    // shares the key of false, since Make applies them only when true.
    const auto key = std::make_tuple(numberFormat, style.fontName.value_or("\x01"), style.bold.value_or(false),
                                     style.underline.value_or(false), style.fontSize.value_or(-1),
                                     style.fontColor.value_or(-1), style.interiorColor.value_or(-1));
    // The formats belong to the workbook, so these pointers stay usable until workbook_close.
    auto& format = m_formats[key];
    if (!format) format = Make(numberFormat, style);
    return format;
  }

 private:
  lxw_format* Make(const std::string& numberFormat, const Style& style) {
    lxw_format* f = workbook_add_format(m_book);
    if (!numberFormat.empty()) format_set_num_format(f, support::AnsiToUtf8(FileNumberFormat(numberFormat)).c_str());
    if (style.fontName) format_set_font_name(f, support::AnsiToUtf8(*style.fontName).c_str());
    if (style.bold.value_or(false)) format_set_bold(f);
    if (style.underline.value_or(false)) format_set_underline(f, LXW_UNDERLINE_SINGLE);
    if (style.fontSize) format_set_font_size(f, *style.fontSize);
    if (style.fontColor) format_set_font_color(f, Rgb(*style.fontColor));
    if (style.interiorColor) {
      format_set_pattern(f, LXW_PATTERN_SOLID);
      format_set_bg_color(f, Rgb(*style.interiorColor));
    }
    return f;
  }
  lxw_workbook* m_book;
  std::map<std::tuple<std::string, std::string, bool, bool, double, std::int32_t, std::int32_t>, lxw_format*> m_formats;
};

std::string WriteColumns(const Sheet& sheet, lxw_worksheet* ws, Formats& formats) {
  for (const auto& [number, column] : sheet.columns) {
    // Column numbers are 1-based in the sheet and 0-based in the file.
    const auto c = static_cast<lxw_col_t>(number - 1);
    if (worksheet_set_column(ws, c, c, column.width.value_or(LXW_DEF_COL_WIDTH),
                             formats.Get(column.numberFormat, column.style)) != LXW_NO_ERROR)
      return "column " + std::to_string(number) + " cannot be set";
  }
  return {};
}

std::string WriteCells(const Sheet& sheet, lxw_worksheet* ws, Formats& formats) {
  for (const auto& [at, cell] : sheet.cells) {
    const auto [row, col] = at;
    const auto it = sheet.columns.find(col);
    // A copy, because a cell without column settings uses an empty Column built here.
    const Column column = it == sheet.columns.end() ? Column{} : it->second;
    lxw_format* format = formats.Get(column.numberFormat, column.style.Merged(cell.style));
    const auto r = static_cast<lxw_row_t>(row - 1);
    const auto c = static_cast<lxw_col_t>(col - 1);
    // In a "@" column every value stays text, so "00123" stays "00123"; in any other column it is
    // written as the number 123.
    const auto number = column.numberFormat == "@" ? std::nullopt : NumberOf(cell.text);
    const lxw_error rc = number ? worksheet_write_number(ws, r, c, *number, format)
                                : worksheet_write_string(ws, r, c, support::AnsiToUtf8(cell.text).c_str(), format);
    if (rc != LXW_NO_ERROR) return "cell " + std::to_string(row) + "/" + std::to_string(col) + ": " + lxw_strerror(rc);
  }
  return {};
}

}  // namespace

std::string WriteXlsx(const Sheet& sheet, const std::filesystem::path& file) {
  std::filesystem::path temp = file;
  temp += ".part";
  lxw_workbook* book = workbook_new(temp.c_str());
  if (!book) return "cannot create " + temp.string();
  lxw_worksheet* ws = workbook_add_worksheet(book, support::AnsiToUtf8(sheet.name).c_str());
  Formats formats(book);
  // A missing worksheet also skips WriteCells, which runs only while error is empty.
  std::string error = ws ? WriteColumns(sheet, ws, formats) : "no worksheet";
  if (error.empty()) error = WriteCells(sheet, ws, formats);
  // The workbook is closed even after an error. Its own error is reported only when nothing failed
  // before.
  const lxw_error closed = workbook_close(book);
  std::error_code ec;
  if (error.empty() && closed != LXW_NO_ERROR) error = std::string("cannot write the file: ") + lxw_strerror(closed);
  if (error.empty()) std::filesystem::rename(temp, file, ec);
  if (error.empty() && ec) error = "cannot rename " + temp.string() + ": " + ec.message();
  // On any error the temporary file is removed, and an existing target is left as it was.
  if (!error.empty()) std::filesystem::remove(temp, ec);
  return error;
}

}  // namespace sheet
