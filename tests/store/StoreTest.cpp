#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "compat/RootSetup.h"
#include "host/records/ZPat.h"
#include "host/records/ZPools.h"
#include "store/Migrations.h"
#include "store/PracticeStore.h"
#include "testkit/Children.h"
#include "testkit/PracticeDb.h"

namespace {

class Store : public testkit::PracticeDbRoot {};

TEST_F(Store, MigratesOnceAndRefusesANewerDatabase) {
  auto conn = store::OpenPracticeStore(store::OpenMode::ReadWrite);
  ASSERT_TRUE(conn.ok()) << conn.error().message;
  int newest = store::RegisteredMigrations().back().number;
  EXPECT_EQ(*store::SchemaVersion(**conn), newest);
  auto again = store::Migrate(**conn);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, newest);
  auto rows = store::Query(**conn, "SELECT count(*) FROM schema_version");
  EXPECT_EQ(store::ValueInt((*rows)[0][0]), static_cast<std::int64_t>(store::RegisteredMigrations().size()));

  ASSERT_TRUE(store::Execute(**conn, "INSERT INTO schema_version VALUES (?, 'future', '')", {std::int64_t{newest + 1}}).ok());
  auto refused = store::OpenPracticeStore(store::OpenMode::ReadWrite);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, support::Errc::Unsupported);
}

TEST_F(Store, InitStepCreatesTheDatabase) {
  host::ClosePracticeDatabase();
  std::filesystem::remove(store::PracticeDatabasePath());
  ASSERT_TRUE(compat::SetUpRoot({}).ok());
  auto ro = store::OpenPracticeStore(store::OpenMode::ReadOnly);
  ASSERT_TRUE(ro.ok()) << ro.error().message;
  EXPECT_GT(*store::SchemaVersion(**ro), 0);
}

TEST_F(Store, TransactionsRollBackUnlessCommittedAndNest) {
  store::Connection& c = *dbDatabase.Connection();
  {
    store::Transaction outer(c);
    ASSERT_TRUE(outer.Begin().ok());
    ASSERT_TRUE(store::Execute(c, "INSERT INTO parpool (Gruppe, Kuerzel, Wert) VALUES ('  1', 'kept', '')").ok());
    {
      store::Transaction inner(c);
      ASSERT_TRUE(inner.Begin().ok());
      ASSERT_TRUE(store::Execute(c, "INSERT INTO parpool (Gruppe, Kuerzel, Wert) VALUES ('  1', 'dropped', '')").ok());
    }  // inner rolled back
    ASSERT_TRUE(outer.Commit().ok());
  }
  {
    store::Transaction lost(c);
    ASSERT_TRUE(lost.Begin().ok());
    ASSERT_TRUE(store::Execute(c, "INSERT INTO parpool (Gruppe, Kuerzel, Wert) VALUES ('  1', 'lost', '')").ok());
  }
  auto rows = store::Query(c, "SELECT Kuerzel FROM parpool ORDER BY Kuerzel");
  ASSERT_TRUE(rows.ok());
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(store::ValueText((*rows)[0][0]), "kept");
  EXPECT_EQ(c.TransactionDepth(), 0);
}

TEST_F(Store, SafeRewriteRefusesARecordChangedByAnotherConnection) {
  CZPat mine;
  mine.m_PatNr = "    42";
  mine.m_Info = "original";
  ASSERT_EQ(mine.Write("a"), kKtOk);

  CKtDatabase second(false);
  auto conn = store::OpenPracticeStore(store::OpenMode::ReadWrite);
  ASSERT_TRUE(conn.ok());
  second.Attach(std::move(*conn));

  ASSERT_EQ(mine.GetByPatNr("    42"), kKtOk);
  CZPat theirs(second);
  ASSERT_EQ(theirs.GetByPatNr("    42"), kKtOk);
  theirs.m_Info = "theirs";
  ASSERT_EQ(theirs.SafeRewrite(), kKtOk);

  mine.m_Info = "mine";
  EXPECT_EQ(mine.SafeRewrite(), kKtConflict);
  EXPECT_EQ(mine.m_Info, "mine");  // the caller's record stays as it was
  CZPat check(dbDatabaseRO);
  ASSERT_EQ(check.GetByPatNr("    42"), kKtOk);
  EXPECT_EQ(check.m_Info, "theirs");

  // After a fresh read the update goes through; after a delete it reports so.
  ASSERT_EQ(mine.GetByPatNr("    42"), kKtOk);
  mine.m_Info = "mine";
  EXPECT_EQ(mine.SafeRewrite(), kKtOk);
  ASSERT_EQ(theirs.Delete(), kKtOk);
  EXPECT_EQ(mine.SafeRewrite(), kKtNotFound);
  CZPat unread;
  EXPECT_EQ(unread.SafeRewrite(), kKtNoCurrent);
}

TEST_F(Store, FailedStoresChangeNothing) {
  CZPatAdr first;
  first.m_PatNr = "     1";
  first.m_AdrNr = "A1";
  first.m_Name = "Erste";
  ASSERT_EQ(first.Write(), kKtOk);

  // Duplicate patient number: neither the patient nor the new address is kept.
  CZPatAdr dup;
  dup.m_PatNr = "     1";
  dup.m_AdrNr = "A2";
  dup.m_Name = "Zweite";
  EXPECT_EQ(dup.Write(), kKtDuplicate);
  CZAdr adr(dbDatabaseRO);
  adr.m_AdrNr = "A2";
  EXPECT_EQ(adr.GetByK1(kKtExact), kKtNotFound);

  // Rewrite of a record that does not exist: nothing stored.
  CZPatAdr ghost;
  ghost.m_PatNr = "     9";
  ghost.m_AdrNr = "A1";
  ghost.m_Name = "Geist";
  EXPECT_EQ(ghost.Rewrite(), kKtNotFound);

  CZPatAdr check(dbDatabaseRO);
  ASSERT_EQ(check.GetByPatNr("     1"), kKtOk);
  EXPECT_EQ(check.m_Name, "Erste");
  EXPECT_EQ(check.m_AdrNr, "A1");
}

// Two processes store into the same database at once: every insert and every
// read-modify-write (SafeRewrite, retried on conflict) must survive.
TEST_F(Store, TwoProcessesWritingAtOnceLoseNothing) {
  CZParPool counter;
  ASSERT_TRUE(counter.StoreParam(1, "counter", "0"));
  constexpr int kPatients = 60, kIncrements = 40;

  pid_t children[2];
  for (int w = 0; w < 2; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      CKtDatabase db(false);
      auto conn = store::OpenPracticeStore(store::OpenMode::ReadWrite);
      if (!conn) _exit(90);
      db.Attach(std::move(*conn));
      for (int i = 0; i < kPatients; ++i) {
        CZPat pat(db);
        pat.m_PatNr = std::to_string(w * 1000 + i);
        if (pat.Write("w" + std::to_string(w)) != kKtOk) ++failures;
        CZParPool pool(db);
        if (i < kIncrements) {
          for (;;) {
            pool.ClearAll();
            pool.m_Gruppe = CZParPool::FormatGruppe(1);
            pool.m_Kuerzel = "counter";
            if (pool.GetByK1(kKtExact) != kKtOk) { ++failures; break; }
            pool.m_Wert = std::to_string(std::stoi(pool.m_Wert) + 1);
            int st = pool.SafeRewrite();
            if (st == kKtOk) break;
            if (st != kKtConflict) { ++failures; break; }
          }
        }
      }
      _exit(failures == 0 ? 0 : 1);
    }
    children[w] = pid;
  }
  const auto deadline = std::chrono::steady_clock::now() + testkit::kTestDeadline;
  for (pid_t pid : children) EXPECT_EQ(testkit::WaitForChild(pid, deadline), 0) << "writer " << pid;
  CZPat all(dbDatabaseRO);
  ASSERT_EQ(all.GetAll(), kKtOk);
  EXPECT_EQ(all.AnzHits(), 2 * kPatients);
  std::string value;
  ASSERT_TRUE(counter.RestoreParam(1, "counter", value));
  EXPECT_EQ(value, std::to_string(2 * kIncrements));
}

TEST_F(Store, AWriterKeptWaitingPastItsWaitIsToldWhichDatabaseIsBusy) {
  // 0 fails at once on both backends (PostgreSQL's own lock_timeout 0 would
  // wait for ever: the statement limit would end it as a Timeout instead).
  struct Writer {
    int waitMs;
    std::unique_ptr<store::Connection> connection;
  };
  std::vector<Writer> writers;
  for (int waitMs : {200, 0}) {
    store::SessionLimits limits;
    limits.writerWait = std::chrono::milliseconds(waitMs);
    limits.statementLimit = std::chrono::milliseconds(3000);
    auto other = store::OpenPracticeStore(store::OpenMode::ReadWrite, limits);
    ASSERT_TRUE(other.ok()) << other.error().message;
    writers.push_back({waitMs, std::move(*other)});
  }
  // dbDatabase holds the write lock, as an import does for its whole run.
  store::Transaction held(*dbDatabase.Connection());
  ASSERT_TRUE(held.Begin().ok());
  for (auto& [waitMs, other] : writers) {
    std::vector<support::Error> refused;
    std::string busy = store::PracticeDatabasePath().string() + " is busy";
    if (testkit::OnPostgres()) {
      auto name = store::Query(*other, "SELECT current_database()");
      ASSERT_TRUE(name.ok());
      busy = "database " + store::ValueText((*name)[0][0]) + " on ";
    } else {
      // SQLite locks the whole file for a single change too; PostgreSQL only
      // the rows it changes.
      auto insert = store::Execute(*other, "INSERT INTO parpool (Gruppe, Kuerzel, Wert) VALUES ('  1', 'late', '')");
      ASSERT_FALSE(insert.ok());
      refused.push_back(insert.error());
    }
    store::Transaction tx(*other);
    auto begun = tx.Begin();
    ASSERT_FALSE(begun.ok());
    refused.push_back(begun.error());
    for (const support::Error& e : refused) {
      EXPECT_EQ(e.code, support::Errc::Busy) << e.message;
      EXPECT_NE(e.message.find(busy), std::string::npos) << e.message;
      EXPECT_NE(e.message.find("wait of " + std::to_string(waitMs) + " ms"), std::string::npos) << e.message;
    }
  }
}

}  // namespace
