// Every record class through write, read by each key, rewrite, safe rewrite
// and delete, driven by its own field table.
#include <functional>
#include <memory>

#include "host/records/ZArchiv.h"
#include "host/records/ZBehandlung.h"
#include "host/records/ZPat.h"
#include "host/records/ZPersonal.h"
#include "host/records/ZPlan.h"
#include "host/records/ZPools.h"
#include "host/records/ZPraxis.h"
#include "host/records/ZVDesc.h"
#include "testkit/PracticeDb.h"

namespace {

using Factory = std::function<std::unique_ptr<CKtRSet>(CKtDatabase&)>;

template <class R>
std::pair<const char*, Factory> Make(const char* name) {
  return {name, [](CKtDatabase& db) { return std::unique_ptr<CKtRSet>(new R(db)); }};
}

const std::vector<std::pair<const char*, Factory>>& AllClasses() {
  static const std::vector<std::pair<const char*, Factory>> all = {
      Make<CZPat>("CZPat"), Make<CZAdr>("CZAdr"), Make<CZPatAdr>("CZPatAdr"), Make<CZPatInfo>("CZPatInfo"),
      Make<CZPlan>("CZPlan"), Make<CZEBZ>("CZEBZ"), Make<CZVDesc>("CZVDesc"), Make<CZKTraeger>("CZKTraeger"),
      Make<CZLeb>("CZLeb"), Make<CZLBlock>("CZLBlock"), Make<CZPersonal>("CZPersonal"), Make<CZPersonalAdr>("CZPersonalAdr"),
      Make<CZPraxis>("CZPraxis"), Make<CZMandant>("CZMandant"), Make<CZMandantAdr>("CZMandantAdr"), Make<CZMoxSystem>("CZMoxSystem"),
      Make<CZMoxKas>("CZMoxKas"), Make<CZArchiv>("CZArchiv"), Make<CZBeh>("CZBeh"), Make<CZABefund>("CZABefund"),
      Make<CZGO>("CZGO"), Make<CZFreiText>("CZFreiText"), Make<CZQuaMaDoku>("CZQuaMaDoku"), Make<CZBank>("CZBank"),
      Make<CZParPool>("CZParPool"), Make<CZProgPool>("CZProgPool"),
  };
  return all;
}

// Distinct values per field and version; text carries CP1252 bytes
// (0xE4 0xDF 0x80) to prove they come back byte for byte.
void Fill(CKtRSet& r, const std::string& tag, int n) {
  for (const auto& f : r.Table().fields) {
    switch (f.type) {
      case KtFieldType::Text: r.SetValue(f, std::string(f.name) + "-\xE4\xDF\x80-" + tag); break;
      case KtFieldType::Long: r.SetValue(f, std::int64_t{100 + n}); break;
      case KtFieldType::Betrag: r.SetValue(f, std::to_string(n) + ".05"); break;
    }
  }
}

std::vector<store::Value> Values(CKtRSet& r) {
  std::vector<store::Value> out;
  for (const auto& f : r.Table().fields) out.push_back(r.GetValue(f));
  return out;
}

bool IsKeyField(const KtTable& t, const char* name) {
  for (const auto& k : t.keys)
    for (const auto& n : k)
      if (n == name) return true;
  return false;
}

class RecordRoundTrip : public testkit::PracticeDbRoot {};

TEST_F(RecordRoundTrip, EveryClassWritesReadsByEachKeyRewritesAndDeletes) {
  for (const auto& [name, make] : AllClasses()) {
    SCOPED_TRACE(name);
    auto rec = make(dbDatabase);
    const KtTable& table = rec->Table();
    ASSERT_FALSE(table.fields.empty());
    ASSERT_GE(table.keys.size(), 1u);
    ASSERT_LE(table.keys.size(), 4u);

    Fill(*rec, std::string(name) + "a", 1);
    auto written = Values(*rec);
    ASSERT_EQ(rec->Write("tester"), kKtOk) << rec->LastError();
    // A second record, so that each read must pick the right one.
    auto other = make(dbDatabase);
    Fill(*other, std::string(name) + "b", 2);
    ASSERT_EQ(other->Write("tester"), kKtOk) << other->LastError();

    for (size_t k = 1; k <= table.keys.size(); ++k) {
      SCOPED_TRACE("key " + std::to_string(k));
      auto reader = make(dbDatabaseRO);
      reader->ClearAll();
      for (const auto& field : table.keys[k - 1]) reader->SetValue(*table.Find(field), rec->GetValue(*table.Find(field)));
      ASSERT_EQ(reader->GetByKey(static_cast<int>(k), kKtExact), kKtOk) << reader->LastError();
      EXPECT_EQ(reader->AnzHits(), 1);
      EXPECT_EQ(Values(*reader), written);
    }

    // Rewrite: every field but the keys changes; read back through key 1.
    for (const auto& f : table.fields)
      if (!IsKeyField(table, f.name) && f.type == KtFieldType::Text) rec->SetValue(f, std::string(f.name) + "-changed");
    auto changed = Values(*rec);
    ASSERT_EQ(rec->Rewrite("tester"), kKtOk) << rec->LastError();
    auto reader = make(dbDatabase);
    for (const auto& field : table.keys[0]) reader->SetValue(*table.Find(field), rec->GetValue(*table.Find(field)));
    ASSERT_EQ(reader->GetByK1(kKtExact), kKtOk);
    EXPECT_EQ(Values(*reader), changed);

    // SafeRewrite on the fresh read succeeds; so does a second one, because
    // the reader's row version follows its own update.
    EXPECT_EQ(reader->SafeRewrite(), kKtOk) << reader->LastError();
    EXPECT_EQ(reader->SafeRewrite(), kKtOk) << reader->LastError();

    ASSERT_EQ(rec->Delete(), kKtOk);
    EXPECT_EQ(reader->GetByK1(kKtExact), kKtNotFound);
    EXPECT_EQ(rec->Delete(), kKtNotFound);
    // The other record is untouched.
    EXPECT_EQ(other->GetByK1(kKtExact), kKtOk);
  }
}

TEST_F(RecordRoundTrip, ReadOnlyHandleReadsButNeverStores) {
  CZPat pat;
  pat.m_PatNr = "     1";
  ASSERT_EQ(pat.Write(), kKtOk);
  CZPat ro(dbDatabaseRO);
  ASSERT_EQ(ro.GetByPatNr("     1"), kKtOk);
  ro.m_Info = "changed";
  EXPECT_EQ(ro.Rewrite(), kKtReadOnly);
  EXPECT_EQ(ro.SafeRewrite(), kKtReadOnly);
  EXPECT_EQ(ro.Delete(), kKtReadOnly);
  ro.m_PatNr = "     2";
  EXPECT_EQ(ro.Write(), kKtReadOnly);
  CZPat check;
  ASSERT_EQ(check.GetByPatNr("     1"), kKtOk);
  EXPECT_EQ(check.m_Info, "");
  EXPECT_EQ(check.GetByPatNr("     2"), kKtNotFound);
}

}  // namespace
