// A practice copied into another database (db copy): one snapshot of the
// source, and nothing left in the target unless every table came across.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <utility>

#include "host/records/KtDatabase.h"
#include "host/records/ZPat.h"
#include "store/Migrations.h"
#include "store/PracticeCopy.h"
#include "store/PracticeStore.h"
#include "testkit/PracticeDb.h"

namespace {

// The root's database as the copy's source, changed by another connection
// just before the copy reads the first statement that names `table`.
class ChangedDuringCopy final : public store::Connection {
 public:
  ChangedDuringCopy(std::unique_ptr<store::Connection> inner, const std::string& table, std::function<void()> change)
      : m_inner(std::move(inner)), m_table("\\b" + table + "\\b"), m_change(std::move(change)) {}

  store::Dialect Dialect() const override { return m_inner->Dialect(); }
  support::Result<std::unique_ptr<store::Statement>> Prepare(std::string_view sql) override {
    if (m_change && std::regex_search(std::string(sql), m_table)) std::exchange(m_change, nullptr)();
    return m_inner->Prepare(sql);
  }
  support::Status ExecScript(std::string_view sql) override { return m_inner->ExecScript(sql); }
  support::Status Begin() override { return m_inner->Begin(); }
  support::Status Commit() override { return m_inner->Commit(); }
  support::Status Rollback() override { return m_inner->Rollback(); }
  int TransactionDepth() const override { return m_inner->TransactionDepth(); }
  bool ReadOnly() const override { return m_inner->ReadOnly(); }
  std::int64_t Changes() const override { return m_inner->Changes(); }
  std::int64_t LastInsertId() const override { return m_inner->LastInsertId(); }
  bool Changed() const { return !m_change; }

 private:
  std::unique_ptr<store::Connection> m_inner;
  std::regex m_table;
  std::function<void()> m_change;
};

class PracticeCopy : public testkit::PracticeDbRoot {
 protected:
  void SetUp() override {
    PracticeDbRoot::SetUp();
    AddPatient("     1", "A1");
    AddPatient("     2", "A2");
    auto target = store::OpenSqlite(Root() / "copy.sqlite", store::OpenMode::ReadWrite);
    ASSERT_TRUE(target.ok()) << target.error().message;
    m_target = std::move(*target);
    ASSERT_TRUE(store::Migrate(*m_target).ok());
  }
  void TearDown() override {
    m_target.reset();
    PracticeDbRoot::TearDown();
  }
  static void AddPatient(const std::string& patNr, const std::string& adrNr) {
    CZPatAdr p;
    p.m_PatNr = patNr;
    p.m_AdrNr = adrNr;
    p.m_Name = "Name " + adrNr;
    ASSERT_EQ(p.Write(), kKtOk) << p.LastError();
  }
  static std::unique_ptr<store::Connection> Source() {
    auto source = store::OpenPracticeStore(store::OpenMode::ReadOnly);
    EXPECT_TRUE(source.ok()) << source.error().message;
    return source ? std::move(*source) : nullptr;
  }
  std::int64_t TargetCount(const std::string& sql) {
    auto rows = store::Query(*m_target, sql);
    EXPECT_TRUE(rows.ok()) << rows.error().message;
    return rows ? store::ValueInt((*rows)[0][0]) : -1;
  }
  std::unique_ptr<store::Connection> m_target;
};

TEST_F(PracticeCopy, APatientStoredDuringTheCopyIsNeitherHalfCopiedNorCounted) {
  // Addresses are copied before patients: the new patient's address would be
  // missed, the patient taken.
  ChangedDuringCopy source(Source(), "pat", [] { AddPatient("     3", "A3"); });
  auto copied = store::CopyPractice(source, *m_target);
  ASSERT_TRUE(source.Changed());
  ASSERT_TRUE(copied.ok()) << copied.error().message;
  EXPECT_EQ(TargetCount("SELECT count(*) FROM pat"), 2);
  EXPECT_EQ(TargetCount("SELECT count(*) FROM adr"), 2);
  EXPECT_EQ(TargetCount("SELECT count(*) FROM pat WHERE AdrNr NOT IN (SELECT AdrNr FROM adr)"), 0);
  CZPat all(dbDatabaseRO);
  ASSERT_EQ(all.GetAll(), kKtOk);
  EXPECT_EQ(all.AnzHits(), 3) << "the change went into the source";
}

TEST_F(PracticeCopy, ADifferenceLeavesNothingInTheTargetAndARetryGoesThrough) {
  // The target drops one patient without a word.
  ASSERT_TRUE(m_target
                  ->ExecScript("CREATE TRIGGER lose_one BEFORE INSERT ON pat WHEN NEW.PatNr = '     2' "
                               "BEGIN SELECT RAISE(IGNORE); END")
                  .ok());
  auto source = Source();
  auto copied = store::CopyPractice(*source, *m_target);
  ASSERT_FALSE(copied.ok());
  EXPECT_NE(copied.error().message.find("pat has 2 rows, the copy 1; nothing was copied"), std::string::npos)
      << copied.error().message;
  EXPECT_EQ(m_target->TransactionDepth(), 0);
  EXPECT_EQ(TargetCount("SELECT count(*) FROM adr"), 0);
  EXPECT_EQ(TargetCount("SELECT count(*) FROM pat"), 0);

  ASSERT_TRUE(m_target->ExecScript("DROP TRIGGER lose_one").ok());
  auto retried = store::CopyPractice(*source, *m_target);
  ASSERT_TRUE(retried.ok()) << retried.error().message;
  EXPECT_EQ(TargetCount("SELECT count(*) FROM pat"), 2);
}

}  // namespace
