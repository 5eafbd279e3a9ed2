// The audit journal of one PostgreSQL practice database written by two
// workstations at once: the chain stays one. Runs only in the PostgreSQL
// pass of the tests (ctest's pg fixture).
#include <unistd.h>

#include <chrono>

#include "host/audit/HandOff.h"
#include "host/records/KtDatabase.h"
#include "host/records/Workstations.h"
#include "store/PracticeStore.h"
#include "testkit/Children.h"
#include "testkit/PracticeDb.h"

namespace {

namespace fs = std::filesystem;

// Each writer makes 200 hand-offs, so the finished chain must hold 400 entries numbered up to 400.
constexpr int kHandOffs = 200;

// Skipped outside the PostgreSQL pass; each test gets a fresh database location.
class PgAuditJournal : public testkit::TestRoot {
 protected:
  void SetUp() override {
    if (!testkit::OnPostgres()) GTEST_SKIP() << "runs in the PostgreSQL pass (MOXFREMD_TEST_PG)";
    TestRoot::SetUp();
    m_url = testkit::FreshDatabaseLocation();
  }
  void TearDown() override {
    host::ClosePracticeDatabase();
    TestRoot::TearDown();
  }
  void Join(const fs::path& root) {
    // ScopedServices makes `root` the root for this scope, so the location is stored in that root
    // and the workstation is registered for it.
    compat::Services s;
    s.root = root;
    compat::ScopedServices scope(s);
    ASSERT_TRUE(store::SetPracticeDatabaseLocation(m_url).ok());
    auto conn = store::OpenPracticeStore(store::OpenMode::ReadWrite);
    ASSERT_TRUE(conn.ok()) << conn.error().message;
    ASSERT_TRUE(host::RegisterWorkstation(**conn).ok());
  }
  std::string m_url;
};

// Runs in a forked child, and its return value becomes the exit code. It returns 90 if the
// database cannot be opened, 1 at the first failed hand-off, and 0 when all 200 succeed.
int Writer(const fs::path& root, int workstation) {
  compat::Services s;
  s.root = root;
  compat::ScopedServices scope(s);
  if (!host::OpenPracticeDatabase({host::WorkstationNumber(), 1})) return 90;
  for (int i = 0; i < kHandOffs; ++i) {
    auto e = host::audit::JournalHandOff({"KIM", "send " + std::to_string(workstation), std::to_string(1000 + i),
                                          host::audit::kIdentity | host::audit::kFindings});
    if (!e) return 1;
  }
  return 0;
}

TEST_F(PgAuditJournal, TwoWorkstationsHandingOffAtOnceLeaveOneUnbrokenChain) {
  testkit::TempDir second;
  Join(Root());
  Join(second.path());
  const fs::path roots[2] = {Root(), second.path()};
  pid_t children[2];
  for (int w = 0; w < 2; ++w) {
    // Forking happens after both roots have joined, so each child only opens its own connection
    // inside Writer.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // _exit ends the child without running the parent's exit handlers or the test framework's
    // teardown.
    if (pid == 0) _exit(Writer(roots[w], w + 1));
    children[w] = pid;
  }
  const auto deadline = std::chrono::steady_clock::now() + testkit::kTestDeadline;
  for (pid_t pid : children) EXPECT_EQ(testkit::WaitForChild(pid, deadline), 0) << "writer " << pid;

  ASSERT_TRUE(host::OpenPracticeDatabase().ok());
  // Verify yields an optional break. An empty optional means the chain is unbroken; otherwise
  // reason says where it breaks.
  auto broken = host::audit::Verify(*dbDatabaseRO.Connection());
  ASSERT_TRUE(broken.ok()) << broken.error().message;
  EXPECT_FALSE(broken->has_value()) << (*broken)->reason;
  auto all = host::audit::List(*dbDatabaseRO.Connection());
  ASSERT_TRUE(all.ok());
  ASSERT_EQ(all->size(), 2u * kHandOffs);
  int byFirst = 0;
  for (const auto& e : *all) byFirst += e.operation == "send 1";
  EXPECT_EQ(byFirst, kHandOffs);
  // The last sequence number equals the entry count, 2 × 200 = 400, which the interleaved writers
  // must not push above.
  EXPECT_EQ(all->back().seq, 2 * kHandOffs);
}

}  // namespace
