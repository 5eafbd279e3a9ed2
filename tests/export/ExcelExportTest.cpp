// CExcelExport without a spreadsheet program: cell references, and what the
// members do before (or without) a successful Open.
#include <gtest/gtest.h>

#include "moxfremd/ExcelExport.h"
#include "testkit/TestRoot.h"

namespace {

// The expected values follow base-26 letters with no zero digit. Column 26 is Z and 27 is AA.
// Column 702 (26×27) is ZZ and 703 is AAA. Column 16384 is XFD. A row of -1 gives the letters with
// no row number.
TEST(ExcelCellReference, LettersAndRow) {
  struct Row {
    int column, row;
    const char* ref;
  } rows[] = {{1, 1, "A1"},     {26, 7, "Z7"},     {27, 1, "AA1"},        {28, 2, "AB2"}, {52, 3, "AZ3"},
              {53, 4, "BA4"},   {702, 1, "ZZ1"},   {703, 1, "AAA1"},      {16384, 1048576, "XFD1048576"},
              {3, -1, "C"},     {27, -1, "AA"}};
  // The streamed column and row name the failing case, because one test checks every row.
  for (const auto& r : rows) EXPECT_EQ(CExcelExport::CellReference(r.column, r.row), r.ref) << r.column << "/" << r.row;
}

// The fixture registers no spreadsheet program, so Open is expected to fail and every automation
// call has no sheet to work on.
class ExcelWithoutProgram : public testkit::TestRoot {};

TEST_F(ExcelWithoutProgram, OpenNamesTheUnregisteredClass) {
  CExcelExport excel;
  EXPECT_FALSE(excel.Open());
  // rfind with position 0 only checks that the message starts with the call name and code. The
  // text after it may vary.
  EXPECT_EQ(excel.sGetLastError().rfind("Open : 80040154 - ", 0), 0u) << excel.sGetLastError();
}

TEST_F(ExcelWithoutProgram, PlainColumnNeedsNoSheetButAFormattedOneDoes) {
  CExcelExport excel;
  EXPECT_TRUE(excel.AddColumn("Name", eExcelColGeneral)) << "kind 0 without formatting makes no automation call";
  EXPECT_EQ(excel.sGetLastError(), "");
  // The failed formatted column is still kept. The size check below counts it, and it gets ColNr
  // 2, its 1-based place in adding order.
  EXPECT_FALSE(excel.AddColumn("Betrag", eExcelColDecimal));
  EXPECT_EQ(excel.sGetLastError(), "m_WorkSheet->GetColumns() : 80004005 - no sheet: Open() did not succeed");
  ASSERT_EQ(excel.Columns().size(), 2u);
  EXPECT_EQ(excel.Columns()[1].m_ColNr, 2);
  // The lowercase "betrag" finds the "Betrag" column. The error then names the cell by row 2 and
  // column 2.
  EXPECT_FALSE(excel.WriteCell("betrag", 2, "1,00"));
  EXPECT_EQ(excel.sGetLastError(), "m_WorkSheet->GetRange(2,2) : 80004005 - no sheet: Open() did not succeed")
      << "found by header in any case";
  EXPECT_FALSE(excel.WriteCell("Unbekannt", 2, "x"));
  // Close succeeds without a successful Open and empties the column list.
  EXPECT_TRUE(excel.Close(true));
  EXPECT_TRUE(excel.Columns().empty());
}

}  // namespace
