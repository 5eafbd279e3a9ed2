// moxfremd spreadsheet: a tab-separated list through CExcelExport and the
// spreadsheet program into an .xlsx file; bad lists are refused before the
// program starts.
#include <gtest/gtest.h>

#include "testkit/CliRun.h"
#include "testkit/TestRoot.h"
#include "testkit/XlsxDump.h"

#include <thread>

namespace {

// Each test starts from the demo set up by "init --demo". Cli runs the command line with a
// 60-second limit. List writes a list file and returns its path in single quotes for the command
// line.
class SpreadsheetCli : public testkit::TestRoot {
 protected:
  void SetUp() override {
    TestRoot::SetUp();
    auto r = Cli("init --demo");
    ASSERT_EQ(r.rc, 0) << r.err;
  }
  testkit::CliResult Cli(const std::string& args) { return testkit::RunCli(Root(), args, std::chrono::seconds(60)); }
  std::string List(const std::string& name, const std::string& text) {
    testkit::WriteFileBytes(Root() / name, text);
    return "'" + (Root() / name).string() + "'";
  }
  static bool Has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }
};

TEST_F(SpreadsheetCli, ListBecomesAWorkbookThatIsOpened) {
  // The header gives "Name:kind" per column, and Notiz has no kind. CRLF endings, an empty line
  // and a bare LF line must all be read. "1.234,50" must become 1234.5.
  const std::string list = List("l.tsv", "Nr:integer\tName:text\tBetrag:decimal\tNotiz\r\n"
                                         "1001\tM\xC3\xBCller\t1.234,50\tx\r\n\r\n1002\tSchmidt\t7,5\n");
  auto r = Cli("spreadsheet " + list + " --out '" + (Root() / "out" / "l.xlsx").string() + "'");
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, (Root() / "out" / "l.xlsx").string() + "\n");
  const std::string d = testkit::DumpXlsx(Root() / "out" / "l.xlsx");
  // Every column gets a width here, including D, which has no kind.
  EXPECT_TRUE(Has(d, "width A 8\nwidth B 9\nwidth C 10\nwidth D 8\n")) << d;
  EXPECT_TRUE(Has(d, "cell\tB2\ts:M\xC3\xBCller\t@\t")) << d;
  EXPECT_TRUE(Has(d, "cell\tC2\tn:1234.5\t##,###,##0.00\t")) << d;
  EXPECT_TRUE(Has(d, "cell\tA3\tn:1002\t########0\t")) << "the blank line is skipped\n" << d;
  // Without --out the program's own name; the demo's recording opener is asked to open it.
  r = Cli("spreadsheet " + list);
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "C:\\Users\\Mox\\Documents\\Mappe1.xlsx\n");
  const auto log = Native("C:\\Programme\\MoxOeffnen\\geoeffnet.log");
  // The demo opener writes its log on its own, so the test polls up to 100 times at 50 ms, about 5
  // seconds.
  for (int i = 0; i < 100 && !Has(testkit::ReadFileBytes(log), "Mappe1"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(Has(testkit::ReadFileBytes(log), "Mappe1.xlsx\n")) << testkit::ReadFileBytes(log);
}

TEST_F(SpreadsheetCli, BadListsAreRefusedBeforeAnythingIsWritten) {
  struct Row {
    std::string text, error;
  } rows[] = {
      {"Nr:zahl\n1\n", "line 1: unknown kind \"zahl\""},
      {"A\tA\n", "line 1: the column \"A\" twice"},
      {"A\t\n", "line 1: a column without a name"},
      {"A\tB\n1\t2\t3\n", "line 2: more fields than columns"},
      {"", "is empty"},
  };
  for (const auto& row : rows) {
    auto r = Cli("spreadsheet " + List("bad.tsv", row.text) + " --out '" + (Root() / "bad.xlsx").string() + "'");
    EXPECT_EQ(r.rc, 1) << row.error;
    EXPECT_TRUE(Has(r.err, row.error)) << r.err;
    EXPECT_FALSE(std::filesystem::exists(Root() / "bad.xlsx")) << row.error;
  }
  // A missing list and an unknown option are usage errors with exit code 2, kept apart from the 1
  // for a bad list.
  EXPECT_EQ(Cli("spreadsheet").rc, 2);
  EXPECT_EQ(Cli("spreadsheet a.tsv --bogus").rc, 2);
}

}  // namespace
