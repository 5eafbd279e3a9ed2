// Forward-only record sets: the same hits as a full read, an exact AnzHits,
// stores on the same handle during a walk, a handle closed under one, and
// reads of a few fields.
#include <functional>

#include "host/records/ZPat.h"
#include "store/PracticeStore.h"
#include "testkit/PracticeDb.h"

namespace {

class ForwardOnly : public testkit::PracticeDbRoot {
 protected:
  void SetUp() override {
    PracticeDbRoot::SetUp();
    struct P {
      const char* nr;
      const char* archiv;
      const char* adr;  // empty: no address
      const char* name;
    } pats[] = {{"1", "A3", "X1", "Berg"}, {"2", "A1", "", ""}, {"3", "A2", "X3", "Acker"}, {"4", "A2", "X4", "Berg"},
                {"5", "A5", "X5", "Cramer"}};
    for (const auto& p : pats) {
      CZPatAdr r;
      r.m_PatNr = p.nr;
      r.m_ArchivPatNr = p.archiv;
      r.m_AdrNr = p.adr;
      r.m_Name = p.name;
      r.m_Vorname = std::string("V") + p.nr;
      ASSERT_EQ(r.Write(), kKtOk) << p.nr;
    }
  }
};

struct Walked {
  std::vector<std::string> hits;  // PatNr/Name/Vorname of each hit
  long countBefore = 0, countAfter = 0;
  int end = 0;
};

Walked WalkAll(CZPatAdr& r, const std::function<int(CZPatAdr&)>& read) {
  Walked w;
  int st = read(r);
  w.countBefore = r.AnzHits();
  for (; st == kKtOk; st = r.Next()) w.hits.push_back(r.m_PatNr + "/" + r.m_Name + "/" + r.m_Vorname);
  w.end = st;
  w.countAfter = r.AnzHits();
  return w;
}

TEST_F(ForwardOnly, ReadsTheSameHitsAsAFullReadWithAnExactCount) {
  struct Case {
    const char* what;
    std::function<int(CZPatAdr&)> read;
    size_t hits;
  } cases[] = {
      {"all by number", [](CZPatAdr& r) { return r.GetAll(); }, 5},
      {"all by name, descending", [](CZPatAdr& r) { r.SetKey(2, true); return r.GetAll(); }, 5},
      {"exact number", [](CZPatAdr& r) { r.m_PatNr = "3"; return r.GetByK1(kKtExact); }, 1},
      {"leading name (joined column)", [](CZPatAdr& r) { r.m_Name = "Berg"; return r.GetByK2(kKtLeading); }, 2},
      {"from archive number", [](CZPatAdr& r) { r.m_ArchivPatNr = "A2"; return r.GetByK3(kKtFrom); }, 4},
      {"no hit", [](CZPatAdr& r) { r.m_PatNr = "9"; return r.GetByK1(kKtExact); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CZPatAdr full(dbDatabaseRO), streamed(dbDatabaseRO);
    streamed.SetForwardOnly(true);
    Walked a = WalkAll(full, c.read), b = WalkAll(streamed, c.read);
    EXPECT_EQ(a.hits.size(), c.hits);
    EXPECT_EQ(b.hits, a.hits);
    EXPECT_EQ(b.end, c.hits ? kKtEndOfFile : kKtNotFound);
    for (long n : {a.countBefore, a.countAfter, b.countBefore, b.countAfter}) EXPECT_EQ(n, static_cast<long>(c.hits));
  }
}

TEST_F(ForwardOnly, StoresOnTheSameHandleDuringAWalkLeaveTheWalkAsItWas) {
  CZPat walk;  // read-write handle
  walk.SetForwardOnly(true);
  walk.SetKey(2);
  std::vector<std::string> seen;
  // Bounded: a walk that met moved and added records again would not end.
  for (int st = walk.GetAll(); st == kKtOk && seen.size() < 20; st = walk.Next()) {
    seen.push_back(walk.m_PatNr);
    // Moves the record behind every other in the walk's order; a walk that
    // kept stepping would meet it again.
    walk.m_ArchivPatNr = "Z" + walk.m_PatNr;
    ASSERT_EQ(walk.Rewrite(), kKtOk);
    CZPat added;
    added.m_PatNr = "new" + walk.m_PatNr;
    added.m_ArchivPatNr = "Z";
    ASSERT_EQ(added.Write(), kKtOk);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"2", "3", "4", "1", "5"}));
  EXPECT_EQ(walk.AnzHits(), 5);
  CZPat check(dbDatabaseRO);
  check.m_PatNr = "4";
  ASSERT_EQ(check.GetByK1(kKtExact), kKtOk);
  EXPECT_EQ(check.m_ArchivPatNr, "Z4");
}

TEST_F(ForwardOnly, AWalkAndItsCountKeepTheirSnapshotWhileOthersStore) {
  auto conn = store::OpenPracticeStore(store::OpenMode::ReadWrite);
  ASSERT_TRUE(conn.ok());
  CKtDatabase other(false);
  other.Attach(std::move(*conn));

  CZPat walk;  // on the read-write handle, so its own store below needs the write lock
  walk.SetForwardOnly(true);
  ASSERT_EQ(walk.GetAll(), kKtOk);
  CZPat theirs(other);
  theirs.m_PatNr = "6";
  ASSERT_EQ(theirs.Write(), kKtOk);
  EXPECT_EQ(walk.AnzHits(), 5);  // counted now, in the walk's snapshot

  CZPatAdr mine;  // two rows: a transaction of its own
  mine.m_PatNr = "7";
  mine.m_AdrNr = "X7";
  EXPECT_EQ(mine.Write(), kKtOk) << mine.LastError();
  int n = 1;
  while (walk.Next() == kKtOk) ++n;
  EXPECT_EQ(n, 5);
  CZPat all(dbDatabaseRO);
  ASSERT_EQ(all.GetAll(), kKtOk);
  EXPECT_EQ(all.AnzHits(), 7);
}

TEST_F(ForwardOnly, AChoiceOfFieldsReadsOnlyThoseAndRefusesStores) {
  CZPatAdr r;  // read-write handle, so only the choice refuses the stores
  EXPECT_FALSE(r.SetReadFields({"PatNr", "Gibtsnicht"}));
  ASSERT_TRUE(r.SetReadFields({"PatNr", "Vorname"}));
  r.m_Name = "stale";
  r.m_PatNr = "3";
  ASSERT_EQ(r.GetByK1(kKtExact), kKtOk);
  EXPECT_EQ(r.m_Vorname, "V3");
  EXPECT_EQ(r.m_Name, "");  // not read: empty, not left from before
  EXPECT_EQ(r.m_AdrNr, "");
  r.m_Vorname = "changed";
  EXPECT_EQ(r.Rewrite(), kKtInvalid);
  EXPECT_EQ(r.SafeRewrite(), kKtInvalid);
  EXPECT_EQ(r.Delete(), kKtInvalid);

  ASSERT_TRUE(r.SetReadFields({}));
  ASSERT_EQ(r.GetByK1(kKtExact), kKtOk);
  EXPECT_EQ(r.m_Vorname, "V3");
  EXPECT_EQ(r.m_Name, "Acker");
  EXPECT_EQ(r.m_AdrNr, "X3");
}

TEST_F(ForwardOnly, ClosingTheHandleEndsAWalkWithAnError) {
  CZPatAdr walk(dbDatabaseRO);
  walk.SetForwardOnly(true);
  ASSERT_EQ(walk.GetAll(), kKtOk);
  dbDatabaseRO.Close();
  EXPECT_EQ(walk.m_PatNr, "1");
  EXPECT_EQ(walk.Next(), kKtInvalid);
  EXPECT_EQ(walk.AnzHits(), -1);
}

}  // namespace
