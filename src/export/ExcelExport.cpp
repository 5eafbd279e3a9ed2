// CExcelExport on the automation dispatch. Member calls go by name, as a
// dispatch wrapper of the office program's type library would make them.
#include "moxfremd/ExcelExport.h"

#include <cstdio>

#include "compat/Automation.h"
#include "compat/PathMap.h"
#include "compat/WindowTable.h"
#include "host/Trace.h"

using compat::Dispatch;
using compat::Variant;

namespace {

// Indexed directly by the EnExcelColType value in AddColumn. The last format groups thousands with
// '.' and sets decimals with ','.
constexpr const char* kNumberFormats[] = {"", "@", "########0", "##.###.##0,00"};

// Trims blanks and tabs only; text of blanks and tabs only gives an empty string.
std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A column with no type, width, font or colour setting needs no call into the sheet, so AddColumn
// returns before touching it.
bool Plain(const SExcelColumn& c) {
  return c.m_Type == eExcelColGeneral && c.m_FontName.empty() && !c.m_Bold && !c.m_Underline && c.m_Width == -1 &&
         c.m_FontSize == -1 && c.m_FontColor == -1 && c.m_BgColor == -1;
}

// Text longer than 63 characters is cut by snprintf.
std::string Printf(const char* format, int a, int b = 0) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

}  // namespace

CExcelExport::CExcelExport() = default;
CExcelExport::~CExcelExport() { ReleaseAll(); }

// Stores the step, the HRESULT as 32-bit hex and the message as the last error, traces them and
// returns false, so callers can return its result directly.
bool CExcelExport::Fail(const char* step, const std::string& message, long hr) {
  char text[1024];
  std::snprintf(text, sizeof text, "%s : %lx - %s", step, static_cast<unsigned long>(hr) & 0xFFFFFFFFul, message.c_str());
  m_LastError = text;
  MOX_TRACE(1, "excel", "%s", m_LastError.c_str());
  return false;
}

bool CExcelExport::Fail(const std::string& step, Dispatch& from, const std::string& message) {
  return Fail(step.c_str(), message, from.LastHResult());
}

// Bijective base 26. Example: 1 gives "A" and 26 gives "Z". For 27, (27-1)%26=0 gives 'A', then
// n=26/26=1 gives 'A', so "AA". Row -1 gives the letters only, and a colNr of 0 or less gives no
// letters.
std::string CExcelExport::CellReference(int colNr, int row) {
  std::string letters;
  for (int n = colNr; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return row == -1 ? letters : letters + std::to_string(row);
}

bool CExcelExport::Open() {
  // Objects from an earlier Open are released first, so Open can be called again. A failing step
  // stops with Fail and keeps the objects made so far.
  ReleaseAll();
  auto clsid = compat::CLSIDFromProgID("Excel.Application");
  if (!clsid) return Fail("Open", clsid.error().message, compat::REGDB_E_CLASSNOTREG);
  auto app = compat::CreateDispatch(*clsid);
  if (!app) return Fail("Open", app.error().message, compat::CO_E_SERVER_EXEC_FAILURE);
  m_ExcelApp = std::make_unique<Dispatch>(*app);
  // A first property read checks that the new application object answers before a workbook is
  // made.
  if (auto running = m_ExcelApp->Get("Visible"); !running) return Fail("OleRun", *m_ExcelApp, running.error().message);
  auto books = m_ExcelApp->GetObject("Workbooks");
  if (!books) return Fail("m_ExcelApp->GetWorkbooks()", *m_ExcelApp, books.error().message);
  // Workbooks.Add makes a new workbook; its active sheet receives every cell and column written
  // later.
  auto book = books->GetObject("Add");
  if (!book) return Fail("WBooks->Add()", *books, book.error().message);
  m_ActiveWorkBook = std::make_unique<Dispatch>(*book);
  auto sheet = m_ActiveWorkBook->GetObject("ActiveSheet");
  if (!sheet) return Fail("m_ActiveWorkBook->GetActiveSheet()", *m_ActiveWorkBook, sheet.error().message);
  m_WorkSheet = std::make_unique<Dispatch>(*sheet);
  return true;
}

bool CExcelExport::FormatRange(Dispatch& range, const std::string& step, const std::string& fontName, bool bold,
                               bool underline, int fontSize, long fontColor, long bgColor) {
  // Bold and underline are always written, so false resets them. Name, size and font colour are
  // written only when given (empty or -1 keeps the current value). Interior is fetched only for a
  // background colour.
  auto font = range.GetObject("Font");
  if (!font) return Fail(step, range, font.error().message);
  std::vector<std::pair<const char*, Variant>> puts;
  if (!fontName.empty()) puts.emplace_back("Name", Variant::Bstr(fontName));
  if (fontSize != -1) puts.emplace_back("Size", Variant::R8(fontSize));
  puts.emplace_back("Bold", Variant::Bool(bold));
  puts.emplace_back("Underline", Variant::Bool(underline));
  if (fontColor != -1) puts.emplace_back("Color", Variant::I4(static_cast<std::int32_t>(fontColor)));
  for (auto& [name, value] : puts)
    if (auto st = font->Put(name, value); !st) return Fail(step, *font, st.error().message);
  if (bgColor == -1) return true;
  auto interior = range.GetObject("Interior");
  if (!interior) return Fail(step, range, interior.error().message);
  if (auto st = interior->Put("Color", Variant::I4(static_cast<std::int32_t>(bgColor))); !st)
    return Fail(step, *interior, st.error().message);
  return true;
}

bool CExcelExport::AddColumn(const std::string& header, EnExcelColType type, int width, const std::string& fontName,
                             bool bold, bool underline, int fontSize, long fontColor, long bgColor) {
  // Column numbers are 1-based positions in the order of AddColumn calls. The column is recorded
  // even when the sheet formatting below fails.
  const int colNr = static_cast<int>(m_Columns.size()) + 1;
  m_Columns.push_back({header, type, width, fontName, bold, underline, fontSize, fontColor, bgColor, colNr});
  if (Plain(m_Columns.back())) return true;
  if (!m_WorkSheet) return Fail("m_WorkSheet->GetColumns()", "no sheet: Open() did not succeed", E_FAIL);
  auto columns = m_WorkSheet->GetObject("Columns");
  if (!columns) return Fail("m_WorkSheet->GetColumns()", *m_WorkSheet, columns.error().message);
  const std::string itemStep = Printf("ColRange->GetItem(%d)", colNr);
  auto column = columns->GetObject("Item", {Variant::I4(colNr)});
  if (!column) return Fail(itemStep, *columns, column.error().message);
  // Only the text, integer and decimal types get a number format; a general column keeps the
  // sheet's default.
  if (type >= eExcelColText && type <= eExcelColDecimal)
    if (auto st = column->Put("NumberFormat", Variant::Bstr(kNumberFormats[type])); !st)
      return Fail(Printf("PutNumberFormat %d", colNr), *column, st.error().message);
  if (width != -1)
    if (auto st = column->Put("ColumnWidth", Variant::R8(width)); !st)
      return Fail("PutColumnWidth", *column, st.error().message);
  return FormatRange(*column, itemStep, fontName, bold, underline, fontSize, fontColor, bgColor);
}

void CExcelExport::ClearColumns() { m_Columns.clear(); }

bool CExcelExport::WriteColumnHeader() {
  for (const auto& c : m_Columns)
    if (!WriteCell(1, c.m_ColNr, c.m_Header)) return false;
  return true;
}

bool CExcelExport::WriteCell(int row, int colNr, const std::string& text, bool bold, bool underline, int fontSize,
                             long fontColor, long bgColor) {
  const std::string step = Printf("m_WorkSheet->GetRange(%d,%d)", row, colNr);
  if (!m_WorkSheet) return Fail(step.c_str(), "no sheet: Open() did not succeed", E_FAIL);
  // The reference is kept in m_CellRef, cut to that buffer's size by snprintf.
  std::snprintf(m_CellRef, sizeof m_CellRef, "%s", CellReference(colNr, row).c_str());
  auto range = m_WorkSheet->GetObject("Range", {Variant::Bstr(m_CellRef)});
  if (!range) return Fail(step, *m_WorkSheet, range.error().message);
  if (auto st = range->Put("Value", Variant::Bstr(Trim(text))); !st) return Fail(step, *range, st.error().message);
  // m_FormatChanged forces one formatting pass for this cell only and is reset at once.
  const bool format = bold || underline || fontSize != -1 || fontColor != -1 || bgColor != -1 || m_FormatChanged;
  m_FormatChanged = false;
  return !format || FormatRange(*range, step, "", bold, underline, fontSize, fontColor, bgColor);
}

// Takes the first column whose header matches without regard to case. An unknown header returns
// false without Fail, so m_LastError keeps its earlier text.
bool CExcelExport::WriteCell(const std::string& header, int row, const std::string& text, bool bold, bool underline,
                             long bgColor) {
  const SExcelColumn* column = nullptr;
  for (const auto& c : m_Columns)
    if (!column && compat::NamesEqualNoCase(c.m_Header, header)) column = &c;
  if (!column) return false;
  std::string value = text;
  // Decimal text drops '.' and turns ',' into '.'. Example: "1.234,50" becomes "1234.50".
  if (column->m_Type == eExcelColDecimal) {
    std::string rewritten;
    for (char ch : value)
      if (ch != '.') rewritten += ch == ',' ? '.' : ch;
    value = rewritten;
  }
  // A cell plainer than its column still gets Bold or Underline written as false, e.g. in a bold
  // column with bold=false.
  if (bold != column->m_Bold || underline != column->m_Underline || bgColor != column->m_BgColor) m_FormatChanged = true;
  return WriteCell(row, column->m_ColNr, value, bold, underline, -1, -1, bgColor);
}

// Each object is released before its wrapper is destroyed. Afterwards every pointer is empty, so a
// second call does nothing.
void CExcelExport::ReleaseAll() {
  if (m_WorkSheet) m_WorkSheet->Release();
  if (m_ActiveWorkBook) m_ActiveWorkBook->Release();
  if (m_ExcelApp) m_ExcelApp->Release();
  m_WorkSheet.reset(), m_ActiveWorkBook.reset(), m_ExcelApp.reset();
}

// The caption is read before the release, to find the window and bring it to the front afterwards.
// The call returns false only when making the program visible fails, and the columns are cleared
// in every case.
bool CExcelExport::Close(bool show) {
  std::string caption;
  bool shown = true;
  if (m_ExcelApp) {
    if (auto text = m_ExcelApp->Get("Caption"); text) caption = text->AsString();
    // The program's window is its written workbook opened for the user.
    if (show)
      if (auto st = m_ExcelApp->Put("Visible", Variant::Bool(true)); !st)
        shown = Fail("ReleaseAll()", *m_ExcelApp, st.error().message);
  }
  ReleaseAll();
  ClearColumns();
  if (show && !caption.empty())
    if (compat::HWND window = compat::FindWindow(nullptr, caption.c_str())) compat::SetForegroundWindow(window);
  return shown;
}

bool CExcelExport::SaveAs(const std::string& path) {
  // Without a workbook the call fails before any call into the program.
  if (!m_ActiveWorkBook) return Fail("SaveAs", "no workbook: Open() did not succeed", E_FAIL);
  if (auto st = m_ActiveWorkBook->Call("SaveAs", {Variant::Bstr(path)}); !st)
    return Fail("SaveAs", *m_ActiveWorkBook, st.error().message);
  return true;
}

std::string CExcelExport::GetFileName() {
  // Empty without a workbook or when FullName cannot be read.
  if (!m_ActiveWorkBook) return {};
  auto name = m_ActiveWorkBook->Get("FullName");
  return name ? name->AsString() : std::string();
}
