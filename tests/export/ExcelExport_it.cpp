// CExcelExport against the spreadsheet program (mox-spreadsheet, a real
// process behind "Excel.Application"); the written files are read with
// openpyxl.
#include <gtest/gtest.h>

#include <chrono>

#include "export/ExcelSetup.h"
#include "moxfremd/ExcelExport.h"
#include "testkit/TestRoot.h"
#include "testkit/XlsxDump.h"

namespace {

// Register starts the spreadsheet program's registration with extra environment entries for its
// process. Dump maps a Windows path to the native file and renders the .xlsx as lines that the
// tests search with Has.
class ExcelExport : public testkit::TestRoot {
 protected:
  // The environment pairs reach the spreadsheet program. The tests below use MOXSHEET_DIE_AT to
  // end it at a chosen call.
  void Register(std::vector<std::pair<std::string, std::string>> environment = {}) {
    ASSERT_TRUE(exporttool::RegisterSpreadsheetProgram(environment).ok());
  }
  std::string Dump(const std::string& windowsPath) { return testkit::DumpXlsx(Native(windowsPath)); }
  static bool Has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }
};

TEST_F(ExcelExport, ColumnsCellsAndFormatsReachTheFile) {
  Register();
  CExcelExport excel;
  ASSERT_TRUE(excel.Open()) << excel.sGetLastError();
  ASSERT_TRUE(excel.AddColumn("Nr", eExcelColInteger, 8));
  // The colours are given as BGR. The dump shows them as RGB: the font colour 0x0000FF becomes
  // FF0000, and the fill 0xFFCC99 becomes 99CCFF.
  ASSERT_TRUE(excel.AddColumn("Name", eExcelColText, 30, "Arial", true, false, 12, 0x0000FF, 0xFFCC99));
  ASSERT_TRUE(excel.AddColumn("Betrag", eExcelColDecimal, 14));
  ASSERT_TRUE(excel.AddColumn("Notiz", eExcelColGeneral));
  ASSERT_TRUE(excel.WriteColumnHeader());
  // Headers are found regardless of case, so "nr" and "NAME" reach columns A and B.
  EXPECT_TRUE(excel.WriteCell("nr", 2, "1001"));
  // \xFC is a Latin-1 ü. The file must hold it as UTF-8 (\xC3\xBC) with the surrounding blanks
  // trimmed.
  EXPECT_TRUE(excel.WriteCell("NAME", 2, "  M\xFCller, Hans  ", true, false, 0xFFCC99));
  // German notation, with dots grouping thousands and a comma before the decimals, must turn into
  // the number 1234567.89.
  EXPECT_TRUE(excel.WriteCell("Betrag", 2, "1.234.567,89"));
  // In a general column "0815" is stored as the number 815, so its leading zero is lost.
  EXPECT_TRUE(excel.WriteCell("Notiz", 2, "0815", false, true));
  // Row 3 and column 4 are cell D3. This cell has its own font colour and fill, and the dump
  // expects the default font name, Calibri.
  EXPECT_TRUE(excel.WriteCell(3, 4, "rot", false, false, 9, 0x0000FF, 0x00FF00));
  EXPECT_FALSE(excel.WriteCell("Unbekannt", 3, "nie")) << "no column has that header";
  ASSERT_TRUE(excel.SaveAs("C:\\Listen\\liste.xlsx")) << excel.sGetLastError();
  EXPECT_EQ(excel.GetFileName(), "C:\\Listen\\liste.xlsx");
  EXPECT_TRUE(excel.Close(true)) << excel.sGetLastError();

  const std::string d = Dump("C:\\Listen\\liste.xlsx");
  // Only columns given a width get a width entry, in the order they were added.
  EXPECT_TRUE(Has(d, "width A 8\nwidth B 30\nwidth C 14\n")) << d;
  EXPECT_TRUE(Has(d, "cell\tA1\ts:Nr\t########0\t")) << d;
  EXPECT_TRUE(Has(d, "cell\tA2\tn:1001\t########0\t")) << d;
  EXPECT_TRUE(Has(d, "cell\tB2\ts:M\xC3\xBCller, Hans\t@\tArial,12,1,0,FF0000\t99CCFF\n"))
      << "trimmed, UTF-8, the column's font and the cell's fill (BGR turned RGB)\n" << d;
  EXPECT_TRUE(Has(d, "cell\tC2\tn:1234567.89\t##,###,##0.00\t")) << "decimal column: a number\n" << d;
  EXPECT_TRUE(Has(d, "cell\tD2\tn:815\tGeneral\t")) << "a general column stores numbers as numbers\n" << d;
  EXPECT_TRUE(Has(d, "cell\tD3\ts:rot\tGeneral\tCalibri,9,0,0,FF0000\t00FF00\n")) << d;
  EXPECT_FALSE(Has(d, "nie")) << d;
  EXPECT_FALSE(Has(d, "width D")) << "the plain column keeps its width\n" << d;
}

TEST_F(ExcelExport, PlainColumnMakesNoCallAtAll) {
  Register({{"MOXSHEET_DIE_AT", "Columns:1"}});  // the first use of the sheet's columns ends the program
  CExcelExport excel;
  ASSERT_TRUE(excel.Open()) << excel.sGetLastError();
  ASSERT_TRUE(excel.AddColumn("A", eExcelColGeneral));
  ASSERT_TRUE(excel.AddColumn("B", eExcelColGeneral));
  EXPECT_TRUE(excel.WriteColumnHeader()) << excel.sGetLastError();
  ASSERT_TRUE(excel.SaveAs("C:\\Listen\\plain.xlsx")) << excel.sGetLastError();
  EXPECT_TRUE(excel.Close(false));
  EXPECT_TRUE(Has(Dump("C:\\Listen\\plain.xlsx"), "cell\tB1\ts:B\tGeneral\t"));
}

TEST_F(ExcelExport, ProgramThatDiesMidExportFailsTheStepAtOnce) {
  // The program ends at its third value write. The first two cells succeed and the third must
  // fail.
  Register({{"MOXSHEET_DIE_AT", "Value:3"}});
  CExcelExport excel;
  ASSERT_TRUE(excel.Open()) << excel.sGetLastError();
  ASSERT_TRUE(excel.AddColumn("A", eExcelColText));
  EXPECT_TRUE(excel.WriteCell(1, 1, "eins"));
  EXPECT_TRUE(excel.WriteCell(2, 1, "zwei"));
  // Timing starts before the first call that meets the dead program. Every later call must fail
  // fast enough to stay under 20 seconds in total.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(excel.WriteCell(3, 1, "drei"));
  EXPECT_EQ(excel.sGetLastError().rfind("m_WorkSheet->GetRange(3,1) : ", 0), 0u) << excel.sGetLastError();
  EXPECT_FALSE(excel.WriteCell(4, 1, "vier"));
  // Close reports the release failure with a "ReleaseAll() : " prefix.
  EXPECT_FALSE(excel.Close(true)) << "a program that is gone cannot be shown";
  EXPECT_EQ(excel.sGetLastError().rfind("ReleaseAll() : ", 0), 0u) << excel.sGetLastError();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "no call waited for its deadline";
}

TEST_F(ExcelExport, ShownWorkbookIsWrittenUnderItsDefaultName) {
  Register();
  CExcelExport excel;
  ASSERT_TRUE(excel.Open()) << excel.sGetLastError();
  ASSERT_TRUE(excel.AddColumn("Zahl", eExcelColInteger));
  ASSERT_TRUE(excel.WriteCell("Zahl", 1, "42"));
  const std::string file = excel.GetFileName();
  // Without SaveAs, GetFileName gives the program's default name for the new workbook. Close(true)
  // leaves the file written there.
  EXPECT_EQ(file, "C:\\Users\\Mox\\Documents\\Mappe1.xlsx");
  EXPECT_TRUE(excel.Close(true)) << excel.sGetLastError();
  EXPECT_TRUE(Has(Dump(file), "cell\tA1\tn:42\t########0\t")) << Dump(file);
}

}  // namespace
