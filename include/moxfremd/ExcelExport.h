// Lists handed to the user as a spreadsheet: CExcelExport drives the
// spreadsheet program registered as "Excel.Application" through automation
// (compat/Automation.h): a new workbook, columns declared with number format,
// width and font, a header row, cells, and at the end the program shown to
// the user. Texts are CP1252. Every failing step records its error text,
// "STEP : HRESULT-in-hex - description" (sGetLastError), and makes its
// member return false; a program that dies or stops answering fails the
// call in progress (never a hang) and every later one.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace compat {
class Dispatch;
}

enum EnExcelColType {
  eExcelColGeneral = 0,  // no number format
  eExcelColText = 1,     // "@"
  eExcelColInteger = 2,  // "########0"
  eExcelColDecimal = 3,  // "##.###.##0,00"; values by header are written with "." as decimal point
};

struct SExcelColumn {
  std::string m_Header;
  EnExcelColType m_Type = eExcelColGeneral;
  int m_Width = -1;  // -1: leave as is
  std::string m_FontName;  // empty: leave as is
  bool m_Bold = false;
  bool m_Underline = false;
  int m_FontSize = -1;     // -1: leave as is
  long m_FontColor = -1;   // BGR; -1: leave as is
  long m_BgColor = -1;     // BGR; -1: leave as is
  int m_ColNr = 0;         // 1 for the first declared column
};

class CExcelExport {
 public:
  CExcelExport();
  ~CExcelExport();
  CExcelExport(const CExcelExport&) = delete;
  CExcelExport& operator=(const CExcelExport&) = delete;

  // Starts the program, adds a workbook and takes its active sheet.
  bool Open();
  // Declares the next column. Kind 0 without any formatting touches the sheet
  // not at all; otherwise the column gets its number format, width and font.
  bool AddColumn(const std::string& header, EnExcelColType type, int width = -1, const std::string& fontName = "",
                 bool bold = false, bool underline = false, int fontSize = -1, long fontColor = -1,
                 long bgColor = -1);
  void ClearColumns();
  // Every column's header into row 1, unformatted.
  bool WriteColumnHeader();
  // The text (blanks around it removed) into the cell; formatted when a
  // format is asked for or a cell before differed from its column.
  bool WriteCell(int row, int colNr, const std::string& text, bool bold = false, bool underline = false,
                 int fontSize = -1, long fontColor = -1, long bgColor = -1);
  // Into the column whose header equals `header` (any case); false, writing
  // nothing, when no column has it. A decimal column's "1.234,56" is written
  // "1234.56".
  bool WriteCell(const std::string& header, int row, const std::string& text, bool bold = false,
                 bool underline = false, long bgColor = -1);
  // Lets the program go; with `show` its window is shown to the user (the
  // program then writes the workbook and opens it). Forgets the columns.
  bool Close(bool show);
  const std::string& sGetLastError() const { return m_LastError; }

  // Beyond the list screens' use: saves the workbook as `path` now (the file
  // the program writes to), and the workbook's file name ("" before it has one).
  bool SaveAs(const std::string& path);
  std::string GetFileName();

  // The A1 reference of a cell: column letters (1 A .. 26 Z, 27 AA, ...) and
  // the row; a whole column ("A") for row -1.
  static std::string CellReference(int colNr, int row);
  const std::vector<SExcelColumn>& Columns() const { return m_Columns; }

 private:
  bool Fail(const char* step, const std::string& message, long hr);
  bool Fail(const std::string& step, compat::Dispatch& from, const std::string& message);
  bool FormatRange(compat::Dispatch& range, const std::string& step, const std::string& fontName, bool bold,
                   bool underline, int fontSize, long fontColor, long bgColor);
  void ReleaseAll();

  std::unique_ptr<compat::Dispatch> m_ExcelApp;
  std::unique_ptr<compat::Dispatch> m_ActiveWorkBook;
  std::unique_ptr<compat::Dispatch> m_WorkSheet;
  std::vector<SExcelColumn> m_Columns;
  std::string m_LastError;
  char m_CellRef[1024] = {};
  bool m_FormatChanged = false;
};
