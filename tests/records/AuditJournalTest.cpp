// The audit journal: the chain of entries, what walking it finds after the
// database was changed behind its back, and a journal that cannot be written.
#include <gtest/gtest.h>

#include "host/audit/AuditJournal.h"
#include "host/audit/HandOff.h"
#include "host/records/KtDatabase.h"
#include "store/PracticeStore.h"
#include "support/Clock.h"
#include "testkit/FullDisk.h"
#include "testkit/PracticeDb.h"

namespace {

namespace audit = host::audit;

// Fixture on the practice database. Db() is the read-write connection that the journal functions
// are handed directly.
class AuditJournalTest : public testkit::PracticeDbRoot {
 protected:
  store::Connection& Db() { return *dbDatabase.Connection(); }

  // Builds an entry in which only time, patient and receiver vary; workstation, user, operation,
  // kinds and outcome are fixed.
  audit::Entry Make(const std::string& at, const std::string& patient, const std::string& receiver) {
    audit::Entry e;
    e.at = at;
    e.workstation = "WS1";
    e.user = "eva";
    e.patient = patient;
    e.receiver = receiver;
    e.operation = "send";
    e.kinds = audit::KindsText(audit::kIdentity | audit::kImages);
    e.outcome = audit::kOutcomeSent;
    return e;
  }
  // Entries 1 to 3: patient 1001 to VDDS on 1 March, 1002 to KIM on 2 March, 1001 to KIM on 3 March.
  void AppendThree() {
    ASSERT_TRUE(audit::Append(Db(), Make("20250301090000", "1001", "VDDS-media IMG")).ok());
    ASSERT_TRUE(audit::Append(Db(), Make("20250302100000", "1002", "KIM")).ok());
    ASSERT_TRUE(audit::Append(Db(), Make("20250303235959", "1001", "KIM")).ok());
  }
  std::int64_t Count() {
    auto rows = store::Query(Db(), "SELECT count(*) FROM auditjournal");
    // Returns -1 when the query fails, a value no real count can have.
    return rows ? store::ValueInt((*rows)[0][0]) : -1;
  }
};

// Seq runs from 1. Each prevHash is the previous entry's hash, with the first starting from
// kGenesisHash. Each stored 64-character hash equals Hash recomputed from the entry.
TEST_F(AuditJournalTest, EntriesChainInOrderAndTheWalkFindsThemWhole) {
  AppendThree();
  auto all = audit::List(Db());
  ASSERT_TRUE(all.ok()) << all.error().message;
  ASSERT_EQ(all->size(), 3u);
  std::string prev = audit::kGenesisHash;
  for (size_t i = 0; i < all->size(); ++i) {
    const auto& e = (*all)[i];
    EXPECT_EQ(e.seq, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(e.prevHash, prev);
    EXPECT_EQ(e.hash.size(), 64u);
    EXPECT_EQ(e.hash, audit::Hash(e));
    prev = e.hash;
  }
  EXPECT_EQ((*all)[0].kinds, "identity,images");
  auto whole = audit::Verify(Db());
  ASSERT_TRUE(whole.ok()) << whole.error().message;
  // Verify yields an optional break; empty means the walk found every entry whole.
  EXPECT_FALSE(whole->has_value()) << (*whole)->reason;

  // Field boundaries count: moving a byte from one field to the next is another entry.
  audit::Entry a = (*all)[0], b = a;
  a.workstation = "WS1";
  a.user = "eva";
  b.workstation = "WS1e";
  b.user = "va";
  // Both pairs join to the same bytes, "WS1eva". Different hashes show that Hash keeps the field
  // boundaries rather than hashing plain concatenated text.
  EXPECT_NE(audit::Hash(a), audit::Hash(b));
}

// Filter fields are patient, first day, last day and receiver. The cases show the patient trimmed,
// both day bounds inclusive, "kim" matching "KIM", and an unknown patient giving an empty list
// rather than an error.
TEST_F(AuditJournalTest, ListFiltersByPatientDaysAndReceiver) {
  AppendThree();
  struct Case {
    audit::Filter filter;
    std::vector<std::int64_t> seqs;
  } cases[] = {
      {{}, {1, 2, 3}},
      {{"1001", "", "", ""}, {1, 3}},
      {{"  1001 ", "", "", ""}, {1, 3}},
      {{"", "20250302", "", ""}, {2, 3}},
      {{"", "", "20250302", ""}, {1, 2}},
      {{"", "20250303", "20250303", ""}, {3}},
      {{"", "", "", "kim"}, {2, 3}},
      {{"1001", "", "", "KIM"}, {3}},
      {{"9999", "", "", ""}, {}},
  };
  for (const auto& c : cases) {
    auto got = audit::List(Db(), c.filter);
    ASSERT_TRUE(got.ok()) << got.error().message;
    std::vector<std::int64_t> seqs;
    for (const auto& e : *got) seqs.push_back(e.seq);
    EXPECT_EQ(seqs, c.seqs) << "patient '" << c.filter.patient << "' from " << c.filter.from << " to " << c.filter.to
                            << " receiver " << c.filter.receiver;
  }
}

// Each case builds three entries, changes the table with plain SQL, and expects Verify to name the
// first entry that no longer fits. A removed last entry is reported at seq 3 even though no later
// row points to it. A slipped-in fourth entry is caught by its own hash although its prevhash is
// right.
TEST_F(AuditJournalTest, AnEntryChangedRemovedOrSlippedInDirectlyBreaksTheWalkThere) {
  audit::Entry forged = Make("20250304120000", "1003", "KIM");
  struct Case {
    const char* what;
    std::string sql;
    std::vector<store::Value> args;
    std::int64_t broken;
  } cases[] = {
      {"receiver of entry 2 changed", "UPDATE auditjournal SET receiver = 'nobody' WHERE seq = 2", {}, 2},
      {"time of entry 1 changed", "UPDATE auditjournal SET at = '20240101000000' WHERE seq = 1", {}, 1},
      {"entry 2 renumbered", "UPDATE auditjournal SET seq = 7 WHERE seq = 2", {}, 2},
      {"entry 2 removed", "DELETE FROM auditjournal WHERE seq = 2", {}, 2},
      {"entry 1 removed", "DELETE FROM auditjournal WHERE seq = 1", {}, 1},
      {"last entry removed", "DELETE FROM auditjournal WHERE seq = 3", {}, 3},
      {"entry slipped in at the end",
       "INSERT INTO auditjournal (seq, at, workstation, username, patient, patients, receiver, operation, kinds, outcome, prevhash, hash) "
       "SELECT 4, ?, 'WS9', 'x', ?, 1, ?, 'send', 'identity', 'sent', hash, ? FROM auditjournal WHERE seq = 3",
       {forged.at, forged.patient, forged.receiver, std::string(64, 'a')},
       4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The head table is cleared along with the entries so that each case starts a new chain from
    // seq 1.
    ASSERT_TRUE(store::Execute(Db(), "DELETE FROM auditjournal").ok());
    ASSERT_TRUE(store::Execute(Db(), "DELETE FROM auditjournalhead").ok());
    AppendThree();
    // The args bind in order to the ? placeholders. The inserted row copies entry 3's real hash
    // into prevhash.
    ASSERT_TRUE(store::Execute(Db(), c.sql, c.args).ok());
    auto broken = audit::Verify(Db());
    ASSERT_TRUE(broken.ok()) << broken.error().message;
    ASSERT_TRUE(broken->has_value());
    EXPECT_EQ((*broken)->seq, c.broken) << (*broken)->reason;
    EXPECT_NE((*broken)->reason.find("entry " + std::to_string(c.broken)), std::string::npos) << (*broken)->reason;
  }
  // Nor does a new entry paper over a journal whose end was changed.
  auto appended = audit::Append(Db(), Make("20250305080000", "1001", "KIM"));
  ASSERT_FALSE(appended.ok());
  EXPECT_NE(appended.error().message.find("audit verify"), std::string::npos) << appended.error().message;
}

// A read-only connection refuses Append and says why. The hand-off on a full disk passes the
// store's message through. After reopening, the count is still three and the chain verifies, so
// neither failure left a row behind.
TEST_F(AuditJournalTest, AJournalThatCannotBeWrittenStoresNothingAndSaysWhy) {
  AppendThree();
  auto readOnly = store::OpenPracticeStore(store::OpenMode::ReadOnly);
  ASSERT_TRUE(readOnly.ok()) << readOnly.error().message;
  auto refused = audit::Append(**readOnly, Make("20250306080000", "1001", "KIM"));
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message.find("the audit journal cannot be written"), std::string::npos) << refused.error().message;

  // The hand-off's call on a practice database whose disk is full.
  auto inner = store::OpenPracticeStore(store::OpenMode::ReadWrite);
  ASSERT_TRUE(inner.ok());
  // FullDisk wraps the read-write connection and is attached behind dbDatabase. JournalHandOff
  // takes no connection argument, so the test relies on it writing through dbDatabase.
  dbDatabase.Attach(testkit::FullDisk(std::move(*inner)));
  auto full = audit::JournalHandOff({"KIM", "send", "1001", audit::kFindings});
  ASSERT_FALSE(full.ok());
  EXPECT_NE(full.error().message.find("database or disk is full"), std::string::npos) << full.error().message;

  // Reopening replaces the full-disk wrapper with a normal connection before counting.
  ASSERT_TRUE(dbDatabase.Open().ok());
  EXPECT_EQ(Count(), 3);
  auto whole = audit::Verify(Db());
  ASSERT_TRUE(whole.ok());
  EXPECT_FALSE(whole->has_value());
}

// With the clock fixed, the hand-off stamps the entry with that time, trims the leading spaces
// from the patient, counts one patient, writes the kinds as text in flag order and marks the entry
// sent. Workstation and user are only checked to be non-empty.
TEST_F(AuditJournalTest, AHandOffEntryNamesThisWorkstationTheTimeAndTheTrimmedPatient) {
  ASSERT_TRUE(support::SetFixedNow("20250401101500"));
  auto e = audit::JournalHandOff({"SIDEXIS", "Pat2Sidexis", "  1001", audit::kIdentity | audit::kAddress});
  // The clock is cleared before any assertion, so a failing ASSERT cannot leave the fixed time in
  // place for later tests.
  support::ClearFixedNow();
  ASSERT_TRUE(e.ok()) << e.error().message;
  EXPECT_EQ(e->at, "20250401101500");
  EXPECT_EQ(e->patient, "1001");
  EXPECT_EQ(e->patients, 1);
  EXPECT_EQ(e->kinds, "identity,address");
  EXPECT_EQ(e->outcome, "sent");
  EXPECT_FALSE(e->workstation.empty());
  EXPECT_FALSE(e->user.empty());
}

}  // namespace
