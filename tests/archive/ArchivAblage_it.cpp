// Filing documents (AblageDocument, `archive file`) when a run is cut off
// part-way: the CLI killed while the archive files a document, an entry that
// cannot be written, and what each run reports as it goes. Also a failed
// copy into the client workstation's exchange folder.
#include <gtest/gtest.h>

#include <algorithm>

#include "archive/ArchivSimRoot.h"
#include "compat/PathMap.h"
#include "testkit/Children.h"
#include "testkit/CliProcess.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class ArchivAblageTest : public archivtest::ArchivSimRoot {
 protected:
  void SetUp() override {
    ArchivSimRoot::SetUp();
    testkit::WriteFileBytes(A(), "%PDF a");
    testkit::WriteFileBytes(B(), "%PDF b");
  }
  fs::path A() const { return Root() / "a.pdf"; }
  fs::path B() const { return Root() / "b.pdf"; }
  std::string FileAB() const { return "archive file 1001 '" + A().string() + "' '" + B().string() + "'"; }
  // How many files the archive imported (calls of method 68).
  long Imports() const {
    auto c = Calls();
    return std::count_if(c.begin(), c.end(), [](const std::string& l) { return l.rfind("68|", 0) == 0; });
  }
};

// The CLI is killed while the archive files a document for it. The next run
// finds that document in the archive by its description and folder (not the
// one the practice knows under the same description, nor one the archive
// filed itself), writes its entry and files only the rest.
TEST_F(ArchivAblageTest, ARunKilledWhileTheArchiveFilesIsContinuedWithoutFilingTwice) {
  ArchiveFilesItself(1);  // 1001: "scan.jpg" in "Eingang", waiting to be taken over
  auto first = testkit::RunCli(Root(), "archive file 1001 '" + A().string() + "'");
  ASSERT_EQ(first.out, "filed=1/1002/1 entry=1 file=" + A().string() + "\n") << first.err;
  const fs::path release = Root() / "release";
  SimSettings("HoldAfterMethod=68\r\nHoldUntil=" + release.string() + "\r\n");
  {
    testkit::CliProcess cut(Root(), {"archive", "file", "1001", A().string(), B().string()});
    ASSERT_TRUE(cut.Started());
    const auto deadline = std::chrono::steady_clock::now() + testkit::kTestDeadline;
    ASSERT_TRUE(testkit::WaitUntil([&] { return fs::exists(release.string() + ".held"); }, deadline));
    cut.Kill();
    EXPECT_EQ(cut.Out(), "");
  }
  SimSettings("");
  testkit::WriteFileBytes(release, "");
  EXPECT_EQ(Imports(), 2);
  EXPECT_EQ(Entries().size(), 1u);
  auto retry = testkit::RunCli(Root(), FileAB());
  EXPECT_EQ(retry.rc, 0) << retry.err;
  EXPECT_EQ(retry.out, "found=1/1003/1 entry=2 file=" + A().string() + "\nfiled=1/1004/1 entry=3 file=" + B().string() + "\n");
  EXPECT_EQ(Imports(), 3);
  EXPECT_EQ(Entries().size(), 3u);
  EXPECT_FALSE(fs::exists(Native("C:\\Mox\\Temp\\ArchivAblage.txt")));
}

// The entry of a document the archive took cannot be written: the next run
// writes it with the ids the archive gave, without a second import.
TEST_F(ArchivAblageTest, ADocumentImportedButNotEnteredGetsItsEntryNextTime) {
  std::vector<SAblageDocument> docs{{A().string(), "Brief a", {}, {}}, {B().string(), "Brief b", {}, {}}};
  {
    CMoxArchiv archiv(nullptr, false, true);
    archivtest::RefusedArchiveEntries refused;
    EXPECT_FALSE(archiv.AblageDocument(nullptr, "1001", docs, "Briefe", 13, true));
    EXPECT_NE(archiv.LastError().find("the archive entry cannot be written"), std::string::npos) << archiv.LastError();
  }
  EXPECT_EQ(Imports(), 1);
  ClearCalls();
  CMoxArchiv archiv(nullptr, false, true);
  Lines reported;
  ASSERT_TRUE(archiv.AblageDocument(nullptr, "1001", docs, "Briefe", 13, true, [&](const SAblageErgebnis& r) {
    reported.push_back(r.m_Referenz + (r.m_bFrueher ? " found" : " filed"));
  })) << archiv.LastError();
  EXPECT_EQ(reported, (Lines{"1/1001/1 found", "1/1002/1 filed"}));
  EXPECT_EQ(Imports(), 1);
  EXPECT_FALSE(Called("10"));  // the ids were known: no search
  EXPECT_EQ(Entries().size(), 2u);
}

TEST_F(ArchivAblageTest, EachDocumentIsReportedBeforeTheNextIsImported) {
  CMoxArchiv archiv(nullptr, false, true);
  std::vector<SAblageDocument> docs{{A().string(), "Brief a", {}, {}}, {B().string(), "Brief b", {}, {}}};
  std::vector<long> importsWhenReported;
  Lines reported;
  ASSERT_TRUE(archiv.AblageDocument(nullptr, "1001", docs, "Briefe", 13, true, [&](const SAblageErgebnis& r) {
    importsWhenReported.push_back(Imports());
    reported.push_back(std::to_string(r.m_Index) + "|" + r.m_LfdNr + "|" + r.m_Referenz + "|" + (r.m_bFrueher ? "1" : "0"));
  })) << archiv.LastError();
  EXPECT_EQ(importsWhenReported, (std::vector<long>{1, 2}));
  EXPECT_EQ(reported, (Lines{"0|   1|1/1001/1|0", "1|   2|1/1002/1|0"}));
}

// On the client workstation the file is imported from the exchange folder: a
// copy that fails must not let an older file of that name be filed.
TEST_F(ArchivAblageTest, AFailedCopyIntoTheExchangeFolderStopsTheFiling) {
  CMoxArchiv archiv(nullptr, false, true, true);
  ASSERT_TRUE(archiv.Interface().DoCreateDispatchMode(1)) << archiv.Interface().LastError();
  const fs::path stale = compat::MapPath(archiv.Interface().ExchangeFolder() + "brief.pdf");
  testkit::WriteFileBytes(stale, "%PDF left over from another day");
  std::vector<SAblageDocument> docs{{(Root() / "missing" / "brief.pdf").string(), "Brief", {}, {}}};
  ClearCalls();
  EXPECT_FALSE(archiv.AblageDocument(nullptr, "1001", docs, "Briefe", 13, true));
  EXPECT_NE(archiv.LastError().find("cannot copy"), std::string::npos) << archiv.LastError();
  EXPECT_EQ(Imports(), 0);
  EXPECT_TRUE(Entries().empty());
}

}  // namespace
