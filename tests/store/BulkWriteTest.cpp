// The bulk write paths of the store: many rows into one table, an insert
// that gives its id back, and all-or-nothing transactions. They run on both
// backends; what a reader sees afterwards must be the same on each.
#include <gtest/gtest.h>

#include "host/records/KtDatabase.h"
#include "store/Dialect.h"
#include "testkit/PracticeDb.h"

namespace {

using store::Blob;
using store::Value;

class BulkWrite : public testkit::PracticeDbRoot {
 protected:
  void SetUp() override {
    PracticeDbRoot::SetUp();
    m_c = dbDatabase.Connection();
    ASSERT_NE(m_c, nullptr);
    ASSERT_TRUE(m_c->ExecScript(store::SchemaScript(m_c->Dialect(),
                                                    "CREATE TABLE bulk (id INTEGER PRIMARY KEY, n INTEGER, r DOUBLE PRECISION, "
                                                    "s TEXT UNIQUE, b BLOB)"))
                    .ok());
  }
  std::vector<store::Row> Rows() {
    auto rows = store::Query(*m_c, "SELECT id, n, r, s, b FROM bulk ORDER BY id");
    EXPECT_TRUE(rows.ok()) << rows.error().message;
    return rows ? *rows : std::vector<store::Row>{};
  }
  store::Connection* m_c = nullptr;
};

TEST_F(BulkWrite, RowsArriveAsTheyWereGiven) {
  std::string allBytes;
  for (int i = 0; i < 256; ++i) allBytes += static_cast<char>(i);
  const std::vector<store::Row> given{
      {std::int64_t{1}, std::int64_t{-9007199254740993}, 0.1, std::string("tab\there\nline\r\\back\\N"), Blob{allBytes}},
      {std::int64_t{2}, Value{}, Value{}, Value{}, Value{}},
      {std::int64_t{3}, std::int64_t{0}, -1.5e300, std::string("\xe4\xf6\xfc\xdf \x80 \\x41"), Blob{"\\x00"}},
      {std::int64_t{4}, std::int64_t{7}, 2.0, std::string(), Blob{}},
  };
  store::Transaction tx(*m_c);
  ASSERT_TRUE(tx.Begin().ok());
  m_c->SetAllOrNothing();
  // Enough rows to go to the server in several pieces.
  auto writer = m_c->WriteRows("bulk", {"id", "n", "r", "s", "b"});
  ASSERT_TRUE(writer.ok()) << writer.error().message;
  for (const auto& row : given) ASSERT_TRUE((*writer)->Add(row).ok());
  const std::string wide(1000, 'w');
  for (std::int64_t id = 10; id < 1010; ++id)
    ASSERT_TRUE((*writer)->Add({id, id, Value{}, wide + std::to_string(id), Blob{wide}}).ok());
  auto finished = (*writer)->Finish();
  ASSERT_TRUE(finished.ok()) << finished.error().message;
  writer->reset();
  ASSERT_TRUE(tx.Commit().ok());

  auto rows = Rows();
  ASSERT_EQ(rows.size(), given.size() + 1000);
  for (size_t i = 0; i < given.size(); ++i) EXPECT_EQ(rows[i], given[i]) << "row " << i;
  EXPECT_EQ(rows.back()[3], Value{wide + "1009"});
}

TEST_F(BulkWrite, ARefusedLoadStoresNoneOfItsRows) {
  {
    store::Transaction tx(*m_c);
    ASSERT_TRUE(tx.Begin().ok());
    m_c->SetAllOrNothing();
    auto writer = m_c->WriteRows("bulk", {"id", "s"});
    ASSERT_TRUE(writer.ok()) << writer.error().message;
    ASSERT_TRUE((*writer)->Add({std::int64_t{1}, std::string("same")}).ok());
    (void)(*writer)->Add({std::int64_t{2}, std::string("same")});
    EXPECT_FALSE((*writer)->Add({std::int64_t{3}}).ok()) << "a row short of columns";
    auto finished = (*writer)->Finish();
    ASSERT_FALSE(finished.ok());
    EXPECT_EQ(finished.error().code, support::Errc::Conflict) << finished.error().message;
  }  // the caller gives up: rolled back
  EXPECT_TRUE(Rows().empty());
  // A load given up unfinished leaves the connection usable for the rest of the transaction.
  {
    store::Transaction tx(*m_c);
    ASSERT_TRUE(tx.Begin().ok());
    {
      auto writer = m_c->WriteRows("bulk", {"id", "s"});
      ASSERT_TRUE(writer.ok());
      ASSERT_TRUE((*writer)->Add({std::int64_t{1}, std::string("gone")}).ok());
    }
    EXPECT_TRUE(store::Execute(*m_c, "INSERT INTO bulk (id, s) VALUES (5, 'after')").ok());
    EXPECT_EQ(Rows().back()[3], Value{std::string("after")});
  }
  EXPECT_TRUE(Rows().empty());
}

TEST_F(BulkWrite, InsertGivesTheIdAndADuplicateLeavesTheTransactionUsable) {
  for (bool allOrNothing : {false, true}) {
    SCOPED_TRACE(allOrNothing ? "all or nothing" : "guarded writes");
    ASSERT_TRUE(store::Execute(*m_c, "DELETE FROM bulk").ok());
    store::Transaction tx(*m_c);
    ASSERT_TRUE(tx.Begin().ok());
    if (allOrNothing) m_c->SetAllOrNothing();
    auto first = store::InsertRow(*m_c, "INSERT INTO bulk (s) VALUES (?)", {std::string("a")});
    auto second = store::InsertRow(*m_c, "INSERT INTO bulk (s) VALUES (?)", {std::string("b")});
    ASSERT_TRUE(first.ok() && second.ok());
    auto again = store::InsertRow(*m_c, "INSERT INTO bulk (s) VALUES (?)", {std::string("a")});
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().code, support::Errc::Conflict);
    auto third = store::InsertRow(*m_c, "INSERT INTO bulk (s) VALUES (?)", {std::string("c")});
    ASSERT_TRUE(third.ok()) << third.error().message;
    ASSERT_TRUE(tx.Commit().ok());
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], Value{*first});
    EXPECT_EQ(rows[1][0], Value{*second});
    EXPECT_EQ(rows[2][0], Value{*third});
    EXPECT_EQ(rows[2][3], Value{std::string("c")});
  }
}

// An inner level of an all-or-nothing transaction: one that changed nothing
// may be rolled back and the rest goes on; one that changed rows never
// leaves them behind.
TEST_F(BulkWrite, AnInnerLevelRolledBackNeverLeavesItsRows) {
  auto insert = [&](const char* s) { return store::Execute(*m_c, "INSERT INTO bulk (s) VALUES (?)", {std::string(s)}); };
  {
    store::Transaction tx(*m_c);
    ASSERT_TRUE(tx.Begin().ok());
    m_c->SetAllOrNothing();
    ASSERT_TRUE(insert("kept").ok());
    {
      store::Transaction inner(*m_c);
      ASSERT_TRUE(inner.Begin().ok());
      EXPECT_EQ(m_c->TransactionDepth(), 2);
      ASSERT_TRUE(store::Query(*m_c, "SELECT count(*) FROM bulk").ok());
    }  // rolled back, nothing changed in it
    {
      store::Transaction inner(*m_c);
      ASSERT_TRUE(inner.Begin().ok());
      ASSERT_TRUE(insert("also kept").ok());
      ASSERT_TRUE(inner.Commit().ok());
    }
    ASSERT_TRUE(tx.Commit().ok());
  }
  EXPECT_EQ(Rows().size(), 2u);
  {
    store::Transaction tx(*m_c);
    ASSERT_TRUE(tx.Begin().ok());
    m_c->SetAllOrNothing();
    ASSERT_TRUE(insert("outer").ok());
    {
      store::Transaction inner(*m_c);
      ASSERT_TRUE(inner.Begin().ok());
      ASSERT_TRUE(insert("undone").ok());
    }
    auto committed = tx.Commit();
    // SQLite undoes the inner level alone; PostgreSQL, sparing its savepoint, refuses the whole.
    auto rows = Rows();
    for (const auto& row : rows) EXPECT_NE(row[3], Value{std::string("undone")});
    EXPECT_EQ(rows.size(), committed ? 3u : 2u) << (committed ? "" : committed.error().message);
  }
  EXPECT_EQ(m_c->TransactionDepth(), 0);
}

}  // namespace
