// Forward-only cursors beside writes on the same connection, the end of the
// connection under a walk, and the statements a connection keeps.
#include <string>
#include <vector>

#include "store/PracticeStore.h"
#include "testkit/PracticeDb.h"

namespace {

class Cursors : public testkit::TestRoot {
 protected:
  void SetUp() override {
    TestRoot::SetUp();
    m_location = testkit::FreshDatabaseLocation();
    m_db = Open();
    ASSERT_TRUE(m_db->ExecScript("CREATE TABLE t (k INTEGER, v TEXT); CREATE INDEX t_k ON t (k);"
                                 "INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c'), (4, 'd'), (5, 'e');")
                    .ok());
  }
  std::unique_ptr<store::Connection> Open() {
    auto c = testkit::OnPostgres() ? store::OpenPostgres(m_location, store::OpenMode::ReadWrite)
                                   : store::OpenSqlite(Root() / "c.sqlite", store::OpenMode::ReadWrite);
    EXPECT_TRUE(c.ok()) << c.error().message;
    return c.ok() ? std::move(*c) : nullptr;
  }
  std::unique_ptr<store::Cursor> Walk() {
    auto c = store::Cursor::Open(*m_db, "SELECT k, v FROM t ORDER BY k", {});
    EXPECT_TRUE(c.ok()) << c.error().message;
    return c.ok() ? std::move(*c) : nullptr;
  }
  // "k=v" for the current and every further row.
  static std::vector<std::string> Rest(store::Cursor& c) {
    std::vector<std::string> out{std::string(c.Text(0)) + "=" + std::string(c.Text(1))};
    for (auto more = c.Next(); more.ok() && *more; more = c.Next()) out.push_back(std::string(c.Text(0)) + "=" + std::string(c.Text(1)));
    return out;
  }
  std::string m_location;
  std::unique_ptr<store::Connection> m_db;
};

TEST_F(Cursors, AWalkSeesTheRowsAsTheyStoodWhenItsConnectionChangesThem) {
  const std::vector<std::string> all{"1=a", "2=b", "3=c", "4=d", "5=e"};
  // Each change would show in a walk that kept stepping: a row moved ahead
  // is met twice, a deleted one is missing, a new one appears.
  const char* changes[] = {"UPDATE t SET k = k + 10, v = 'moved' WHERE k = 2", "DELETE FROM t WHERE k = 4",
                           "INSERT INTO t VALUES (6, 'new')"};
  for (const char* change : changes) {
    SCOPED_TRACE(change);
    auto walk = Walk();
    ASSERT_TRUE(*walk->Next());
    EXPECT_FALSE(walk->KnownCount().has_value());
    store::Transaction tx(*m_db);
    ASSERT_TRUE(tx.Begin().ok());
    ASSERT_TRUE(store::Execute(*m_db, change).ok());
    ASSERT_TRUE(tx.Commit().ok());
    EXPECT_EQ(walk->KnownCount(), 5);
    EXPECT_EQ(Rest(*walk), all);
    ASSERT_TRUE(m_db->ExecScript("DELETE FROM t; INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c'), (4, 'd'), (5, 'e');").ok());
  }
}

TEST_F(Cursors, ItsConnectionWritesAfterAnotherWriterCommittedDuringTheWalk) {
  auto other = Open();
  auto walk = Walk();
  ASSERT_TRUE(*walk->Next());
  ASSERT_TRUE(store::Execute(*other, "INSERT INTO t VALUES (7, 'other')").ok());
  // An open read would hold the old snapshot and SQLite would refuse the
  // write lock at once (busy snapshot); the walk lets go of it first.
  store::Transaction tx(*m_db);
  auto begun = tx.Begin();
  ASSERT_TRUE(begun.ok()) << begun.error().message;
  ASSERT_TRUE(store::Execute(*m_db, "INSERT INTO t VALUES (8, 'mine')").ok());
  ASSERT_TRUE(tx.Commit().ok());
  EXPECT_EQ(Rest(*walk), (std::vector<std::string>{"1=a", "2=b", "3=c", "4=d", "5=e"}));
  auto rows = store::Query(*m_db, "SELECT count(*) FROM t");
  EXPECT_EQ(store::ValueInt((*rows)[0][0]), 7);
}

TEST_F(Cursors, AWalkEndsWithAnErrorWhenItsConnectionCloses) {
  auto walk = Walk();
  ASSERT_TRUE(*walk->Next());
  ASSERT_TRUE(*walk->Next());
  m_db.reset();
  EXPECT_EQ(walk->Text(1), "b");  // the row already reached stays readable
  auto next = walk->Next();
  ASSERT_FALSE(next.ok());
  EXPECT_NE(next.error().message.find("closed"), std::string::npos);
  EXPECT_FALSE(walk->KnownCount().has_value());
}

TEST_F(Cursors, KeptStatementsComeBackResetWithoutTheirBindings) {
  auto first = m_db->Cached("SELECT ?1, (SELECT count(*) FROM t)");
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE((*first)->Bind(1, std::int64_t{7}).ok());
  ASSERT_TRUE(*(*first)->Step());
  EXPECT_EQ((*first)->ColumnText(0), "7");
  // Handed out again in the middle of its rows: same statement, from the start, unbound.
  auto again = m_db->Cached("SELECT ?1, (SELECT count(*) FROM t)");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *first);
  ASSERT_TRUE(*(*again)->Step());
  EXPECT_TRUE(std::holds_alternative<std::monostate>((*again)->Column(0)));
  EXPECT_EQ((*again)->ColumnText(1), "5");
}

}  // namespace
