// Archive entries of one patient written by two processes at once (two
// workstations importing archive documents): no running number twice.
#include <unistd.h>

#include <chrono>
#include <set>

#include "archive/ArchivEntries.h"
#include "store/PracticeStore.h"
#include "testkit/Children.h"
#include "testkit/PracticeDb.h"

namespace {

// Fixture on the practice database. The final check reads through its read-only handle
// dbDatabaseRO.
class ArchivLfdNr : public testkit::PracticeDbRoot {};

// Two forked children each write 40 documents for one patient over their own read-write
// connection. Exit code 0 means every write succeeded, 90 that the store could not be opened. The
// parent expects 80 rows with 80 distinct running numbers and references, the highest being 80
// right-aligned in four characters.
TEST_F(ArchivLfdNr, TwoProcessesImportingForOnePatientNeverShareARunningNumber) {
  constexpr int kDocuments = 40;
  pid_t children[2];
  for (int w = 0; w < 2; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      CKtDatabase db(false);
      auto conn = store::OpenPracticeStore(store::OpenMode::ReadWrite);
      if (!conn) _exit(90);
      db.Attach(std::move(*conn));
      int failures = 0;
      for (int i = 0; i < kDocuments; ++i) {
        SXMLArchivDocument d;
        d.archiveID = "1";
        // Ids 1000 to 1039 for the first child and 2000 to 2039 for the second keep every document
        // distinct.
        d.documentID = std::to_string(1000 * (w + 1) + i);
        d.pageNo = "1";
        d.label1 = "w" + std::to_string(w);
        CZArchiv entry(db);
        if (archive::WriteImportedDocument("1001", d, entry) != kKtOk) ++failures;
      }
      // _exit ends the child without running atexit handlers or flushing stdio, so the child does
      // not run the parent's test-framework shutdown.
      _exit(failures == 0 ? 0 : 1);
    }
    children[w] = pid;
  }
  const auto deadline = std::chrono::steady_clock::now() + testkit::kTestDeadline;
  for (pid_t pid : children) EXPECT_EQ(testkit::WaitForChild(pid, deadline), 0) << "writer " << pid;

  CZArchiv all(dbDatabaseRO);
  all.ClearAll();
  all.m_PatNr = "1001";
  std::set<std::string> numbers, references;
  int rows = 0;
  for (int st = all.GetByK1(kKtLeading); st == kKtOk; st = all.Next(), ++rows) {
    numbers.insert(all.m_LfdNr);
    references.insert(all.m_Referenz20);
  }
  EXPECT_EQ(rows, 2 * kDocuments);
  EXPECT_EQ(numbers.size(), 2u * kDocuments) << "a running number was handed out twice";
  EXPECT_EQ(references.size(), 2u * kDocuments);
  EXPECT_EQ(*numbers.rbegin(), "  80");
}

}  // namespace
