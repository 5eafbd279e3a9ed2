// The class-specific operations and the match modes.
#include <optional>

#include "host/records/EGKVersichertenstammdaten.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZArchiv.h"
#include "host/records/ZBehandlung.h"
#include "host/records/ZPat.h"
#include "host/records/ZPersonal.h"
#include "host/records/ZPlan.h"
#include "host/records/ZPools.h"
#include "host/records/ZPraxis.h"
#include "host/records/ZVDesc.h"
#include "store/Sql.h"
#include "support/Clock.h"
#include "testkit/PracticeDb.h"

namespace {

// Fixture shared by the record tests. Records built without a handle write through the read-write
// database; dbDatabaseRO reads.
class Records : public testkit::PracticeDbRoot {};

// Walks from the status of a first read through Next while the status is kKtOk, taking one text
// field from each hit. The final status is dropped, so callers check kKtEndOfFile separately.
std::vector<std::string> Collect(CKtRSet& r, int first, const char* field) {
  std::vector<std::string> out;
  for (int st = first; st == kKtOk; st = r.Next()) out.push_back(r.GetText(field));
  return out;
}

// Three entries share patient and plan 5, and a fourth lies in plan 6. Exact needs the whole key
// including LfdNr. Leading matches the filled-in front of the key. From starts at the key and runs
// to the end of the table.
TEST_F(Records, MatchModesExactLeadingAndFrom) {
  for (const char* nr : {"  1", "  2", "  3"}) {
    CZEBZ e;
    e.m_PatNr = "P1";
    e.m_LfdPlan = "  5";
    e.m_LfdNr = nr;
    ASSERT_EQ(e.Write(), kKtOk);
  }
  CZEBZ otherPlan;
  otherPlan.m_PatNr = "P1";
  otherPlan.m_LfdPlan = "  6";
  otherPlan.m_LfdNr = "  1";
  ASSERT_EQ(otherPlan.Write(), kKtOk);

  CZEBZ r(dbDatabaseRO);
  r.m_PatNr = "P1";
  r.m_LfdPlan = "  5";
  EXPECT_EQ(r.GetByK1(kKtExact), kKtNotFound);  // sequence is part of the key
  EXPECT_EQ(Collect(r, r.GetByK1(kKtLeading), "LfdNr"), (std::vector<std::string>{"  1", "  2", "  3"}));
  EXPECT_EQ(r.Next(), kKtEndOfFile);

  r.ClearAll();
  r.m_PatNr = "P1";
  r.m_LfdPlan = "  5";
  r.m_LfdNr = "  2";
  // Starting at plan 5, entry 2, the walk gives entries 2 and 3 of plan 5 and then crosses into
  // plan 6.
  EXPECT_EQ(Collect(r, r.GetByK1(kKtFrom), "LfdPlan"), (std::vector<std::string>{"  5", "  5", "  6"}));

  r.ClearAll();
  EXPECT_EQ(r.GetByK1(kKtFrom), kKtOk);  // cleared key: the whole table
  EXPECT_EQ(r.AnzHits(), 4);
  // 7 is no match mode, so the read is refused rather than treated as some mode.
  EXPECT_EQ(r.GetByK1(7), kKtInvalid);
  EXPECT_EQ(r.GetByK4(kKtExact), kKtInvalid);  // the class has two keys
  CZEBZ fresh(dbDatabaseRO);
  // Next before any read has no current position.
  EXPECT_EQ(fresh.Next(), kKtNoCurrent);
  // Key 2 may be set in descending order; key 3 is refused because the class has only two keys.
  EXPECT_EQ(fresh.SetKey(2, true), kKtOk);
  EXPECT_EQ(fresh.SetKey(3), kKtInvalid);
}

// NormalizeRufNummer keeps digits and a leading plus and drops spaces and separators. It stops at
// the first letter or at a plus that follows digits: "0171 555 abends" gives 0171555, "12+3" gives
// 12, and a lone "+" gives empty text.
TEST_F(Records, AddressOperations) {
  struct Case {
    const char* in;
    const char* out;
  } phones[] = {{" 0221 / 12-34 (5) ", "022112345"}, {"+49 221 9876", "+492219876"}, {"0171 555 abends", "0171555"},
                {"", ""}, {"+", ""}, {"12+3", "12"}};
  for (const auto& c : phones) EXPECT_EQ(SAdrFields::NormalizeRufNummer(c.in), c.out) << c.in;

  CZAdr a;
  a.m_Titel = "Dr.";
  a.m_Vorname = "Anna";
  a.m_NamensVorsatz = "von";
  a.m_Name = "Berg";
  a.m_Anrede = "Frau";
  a.m_TelMobil = "0171-1";
  a.m_EMail = "  anna@example.org ";
  // Form 0 is title, first name, prefix and name. Form 1 puts name and prefix first, then a comma
  // and the first name. Form 2 adds the salutation in front of form 0.
  EXPECT_EQ(a.MakeFullName(0), "Dr. Anna von Berg");
  EXPECT_EQ(a.MakeFullName(1), "Berg von, Anna");
  EXPECT_EQ(a.MakeFullName(2), "Frau Dr. Anna von Berg");
  // Only the mobile number is set, and index 2 returns it as digits. An index with no phone behind
  // it, 7, gives empty text.
  EXPECT_EQ(a.GetRufNummer(2), "01711");
  EXPECT_EQ(a.GetRufNummer(7), "");
  EXPECT_EQ(a.GetEMail(), "anna@example.org");
  a.m_Titel.clear();
  a.m_NamensVorsatz.clear();
  // With title and prefix cleared, no double spaces remain.
  EXPECT_EQ(a.MakeFullName(0), "Anna Berg");
}

// A composite Write stores its address the way Rewrite does: an address that
// exists is updated, a record without one stores none; both rows record the
// user of the change.
TEST_F(Records, CompositeWriteSharesTheJoinedStoreOfRewrite) {
  // Writes a patient together with its address; the user argument is recorded as changed_by.
  auto write = [](const char* patNr, const char* adrNr, const char* name, const char* user) {
    CZPatAdr p;
    p.m_PatNr = patNr;
    p.m_AdrNr = adrNr;
    p.m_Name = name;
    return p.Write(user);
  };
  ASSERT_EQ(write("1", "A1", "Berg", "anna"), kKtOk);
  EXPECT_EQ(write("2", "A1", "Tal", "bernd"), kKtOk);  // the address exists
  EXPECT_EQ(write("3", "", "", "carla"), kKtOk);        // no address ...
  EXPECT_EQ(write("4", "", "", "carla"), kKtOk);        // ... twice
  // Patient 1 already exists, so the write is refused as a duplicate, and its new address A9 is
  // not stored either.
  EXPECT_EQ(write("1", "A9", "Fels", "dora"), kKtDuplicate);

  auto rows = store::Query(*dbDatabase.Connection(), "SELECT AdrNr, Name, changed_by FROM adr ORDER BY id");
  ASSERT_TRUE(rows.ok()) << rows.error().message;
  // The only address row is A1, updated by the second write's name and user. Patients 3 and 4
  // stored no address row at all.
  ASSERT_EQ(rows->size(), 1u);  // neither an empty address nor A9 of the refused write
  EXPECT_EQ(store::ValueText((*rows)[0][1]), "Tal");
  EXPECT_EQ(store::ValueText((*rows)[0][2]), "bernd");

  CZPatAdr p;
  ASSERT_EQ(p.GetByPatNr("1"), kKtOk);
  EXPECT_EQ(p.m_Name, "Tal");
  p.m_Name = "Berg";
  // Rewrite updates the shared address row and its changed_by too.
  ASSERT_EQ(p.Rewrite("erik"), kKtOk);
  rows = store::Query(*dbDatabase.Connection(), "SELECT changed_by FROM adr");
  ASSERT_TRUE(rows.ok());
  EXPECT_EQ(store::ValueText((*rows)[0][0]), "erik");
}

// Database text uses a dot decimal, and a " DM" suffix turns IsEuro off. The external form uses
// dot thousands and a comma decimal. For example, "1234567.89" is 123456789 cents and shows as
// 1.234.567,89. ToDb gives back the same text, so a value read and written again is unchanged.
TEST_F(Records, Amounts) {
  struct Case {
    const char* db;
    std::int64_t cents;
    bool euro;
    const char* ext;
  } cases[] = {{"0.00", 0, true, "0,00"}, {"1234567.89", 123456789, true, "1.234.567,89"}, {"-0.05", -5, true, "-0,05"},
               {"12.30 DM", 1230, false, "12,30"}};
  for (const auto& c : cases) {
    CDBetrag b;
    ASSERT_TRUE(b.FromDb(c.db)) << c.db;
    EXPECT_EQ(b.Cents(), c.cents);
    EXPECT_EQ(b.IsEuro(), c.euro);
    EXPECT_EQ(b.ToDb(), c.db);
    EXPECT_EQ(b.ToExt(), c.ext);
  }
  // CWBetrag appends the currency, so 250 cents shows as "2,50 EUR".
  CDBetrag b(250);
  EXPECT_EQ(CWBetrag(b).ToExt(), "2,50 EUR");
  // A comma decimal is also accepted on input: "3,5" is 350 cents.
  EXPECT_TRUE(b.FromDb("3,5"));
  EXPECT_EQ(b.Cents(), 350);
  // Every rejected text leaves the previous 350 cents in place.
  for (const char* bad : {"abc", "1.234", "1.2.3", "-", "99999999999999999999"}) {
    EXPECT_FALSE(b.FromDb(bad)) << bad;
    EXPECT_EQ(b.Cents(), 350);
  }
}

// The health-card data round-trips through text, including CP1252 letters, "=", a backslash and a
// newline in values. CRLF line ends and an extra key are accepted. Empty text, a line without "="
// or a broken backslash escape fails and leaves the target unchanged.
TEST_F(Records, HealthCardDataRoundTripAndRejectBrokenText) {
  SEGKVersichertenstammdaten d;
  d.m_Versicherten_ID = "A123456789";
  d.m_Nachname = "M\xFCller";  // CP1252
  d.m_Strasse = "Weg=1\\2\nb";
  d.m_Kostentraegerkennung = "109519005";
  std::string text = EGKVersichertenstammdatenToString(d);
  SEGKVersichertenstammdaten back;
  ASSERT_TRUE(StringToEGKVersichertenstammdaten(text, back));
  EXPECT_EQ(back, d);
  ASSERT_TRUE(StringToEGKVersichertenstammdaten("Versicherten_ID=X1\r\nSpaeter=egal\n", back));
  EXPECT_EQ(back.m_Versicherten_ID, "X1");
  for (const char* bad : {"", "\n", "kein Gleichheitszeichen", "Ort=a\\x"}) {
    EXPECT_FALSE(StringToEGKVersichertenstammdaten(bad, back)) << bad;
    EXPECT_EQ(back.m_Versicherten_ID, "X1");
  }

  // IsEGK becomes true once m_EGKDaten holds text, and GetEGKDaten parses that text back.
  CZVDesc v;
  EXPECT_FALSE(v.IsEGK());
  v.m_EGKDaten = text;
  EXPECT_TRUE(v.IsEGK());
  ASSERT_TRUE(v.GetEGKDaten(back));
  EXPECT_EQ(back.m_Kostentraegerkennung, "109519005");
}

// Three periods: 1 closed, 2 open-ended, and 3 a shorter span inside 2's range. Where several
// cover the date, the one with the latest start wins. Before every start, Exact finds nothing,
// while From still returns one entry, here 3. An empty date uses the fixed clock, which stands
// after period 3 ended, so only 2 covers it.
TEST_F(Records, InsuranceValidAtADate) {
  struct Row {
    const char* nr;
    const char* from;
    const char* to;
  } rows[] = {{"1", "20200101", "20211231"}, {"2", "20220101", ""}, {"3", "20230101", "20230630"}};
  for (const auto& r : rows) {
    CZVDesc v;
    v.m_PatNr = "P";
    v.m_LfdNr = r.nr;
    v.m_GueltigAb = r.from;
    v.m_GueltigBis = r.to;
    ASSERT_EQ(v.Write(), kKtOk);
  }
  CZVDesc v(dbDatabaseRO);
  ASSERT_EQ(v.FindMatching("P", "20210505", kKtExact), kKtOk);
  EXPECT_EQ(v.m_LfdNr, "1");
  ASSERT_EQ(v.FindMatching("P", "20230301", kKtExact), kKtOk);
  EXPECT_EQ(v.m_LfdNr, "3");  // the latest start wins
  ASSERT_EQ(v.FindMatching("P", "20230701", kKtExact), kKtOk);
  EXPECT_EQ(v.m_LfdNr, "2");
  EXPECT_EQ(v.FindMatching("P", "20190101", kKtExact), kKtNotFound);
  ASSERT_EQ(v.FindMatching("P", "20190101", kKtFrom), kKtOk);
  EXPECT_EQ(v.m_LfdNr, "3");
  support::SetFixedNow("20240101120000");
  ASSERT_EQ(v.FindMatching("P", "", kKtExact), kKtOk);
  EXPECT_EQ(v.m_LfdNr, "2");
  EXPECT_EQ(v.FindMatching("nobody", "", kKtFrom), kKtNotFound);

  EXPECT_FALSE(CZVDesc::IsIKSonst("109519005"));
  EXPECT_TRUE(CZVDesc::IsIKSonst("120391515"));
  // An empty code also counts as other.
  EXPECT_TRUE(CZVDesc::IsIKSonst(""));
}

// Two rows share L1 with different start dates. With the clock fixed between them, GetByPatNr
// takes the row valid then, and GetValid with a later date takes the later row. GetLANR strips the
// spaces: " 123 456 1" gives 1234561. A patient without a practitioner and an unknown patient both
// give kKtNotFound.
TEST_F(Records, PractitionerOfAPatient) {
  for (const char* from : {"19800101", "20300101"}) {
    CZLeb l;
    l.m_LebId = "L1";
    l.m_GueltigAb = from;
    l.m_LANR = std::string(" 123 456 ") + from[0];
    ASSERT_EQ(l.Write(), kKtOk);
  }
  CZPat p;
  p.m_PatNr = "P1";
  p.m_LebId = "L1";
  ASSERT_EQ(p.Write(), kKtOk);
  CZPat noLeb;
  noLeb.m_PatNr = "P2";
  ASSERT_EQ(noLeb.Write(), kKtOk);

  support::SetFixedNow("20240101000000");
  CZLeb l(dbDatabaseRO);
  ASSERT_EQ(l.GetByPatNr("P1"), kKtOk);
  EXPECT_EQ(l.m_GueltigAb, "19800101");
  EXPECT_EQ(l.GetLANR(), "1234561");
  EXPECT_EQ(l.GetByPatNr("P2"), kKtNotFound);
  EXPECT_EQ(l.GetByPatNr("P9"), kKtNotFound);
  ASSERT_EQ(l.GetValid("L1", "20301231"), kKtOk);
  EXPECT_EQ(l.m_GueltigAb, "20300101");
}

// An empty archive number never matches the patients that have none. GetWithQuilonDaten returns
// the patients with a UID in number order. Numbers are compared as stored, so "1" does not find "
// 1".
TEST_F(Records, PatientLookups) {
  struct P {
    const char* nr;
    const char* archiv;
    const char* uid;
  } pats[] = {{"  1", "A-7", ""}, {"  2", "", "uid-2"}, {"  3", "", "uid-3"}};
  for (const auto& x : pats) {
    CZPat p;
    p.m_PatNr = x.nr;
    p.m_ArchivPatNr = x.archiv;
    p.m_QuilonUID = x.uid;
    ASSERT_EQ(p.Write(), kKtOk);
  }
  CZPat p(dbDatabaseRO);
  ASSERT_EQ(p.GetByArchivPatNr("A-7"), kKtOk);
  EXPECT_EQ(p.m_PatNr, "  1");
  EXPECT_EQ(p.GetByArchivPatNr(""), kKtNotFound);  // never the patients without one
  EXPECT_EQ(Collect(p, p.GetWithQuilonDaten(), "PatNr"), (std::vector<std::string>{"  2", "  3"}));
  EXPECT_EQ(p.GetByPatNr("1"), kKtNotFound);  // compared as stored
}

// Groups are stored as "%3d" text, so group 0 is "  0" and 309 is "309". RestoreParam leaves value
// untouched on a miss, and StoreParam overwrites. Deleting an entry that is already gone still
// returns true, and a read-only handle cannot store.
TEST_F(Records, ParameterPool) {
  CZParPool pool;
  std::string value = "untouched";
  EXPECT_FALSE(pool.RestoreParam(0, "wstrntm001", value));
  EXPECT_EQ(value, "untouched");
  ASSERT_TRUE(pool.StoreParam(0, "wstrntm001", "1"));
  ASSERT_TRUE(pool.StoreParam(0, "wstrntm001", "0"));  // overwrite
  ASSERT_TRUE(pool.StoreParam(309, "stmplAB", "12xyz"));
  ASSERT_TRUE(pool.StoreParam(5, "stmpl\xE4X", "ä"));
  ASSERT_TRUE(pool.StoreParam(5, "stmx", "no"));
  ASSERT_TRUE(pool.RestoreParam(0, "wstrntm001", value));
  EXPECT_EQ(value, "0");
  EXPECT_FALSE(pool.RestoreParam(1, "wstrntm001", value));  // another group

  CZParPool raw(dbDatabaseRO);
  raw.m_Gruppe = "  0";
  raw.m_Kuerzel = "wstrntm001";
  EXPECT_EQ(raw.GetByK1(kKtExact), kKtOk);  // groups are stored "%3d"
  EXPECT_EQ(CZParPool::FormatGruppe(309), "309");

  // Only codes that start with "stmpl" come back, across groups 309 and 5; "stmx" is left out.
  EXPECT_EQ(Collect(raw, raw.GetByTeilKuerzel("stmpl"), "Kuerzel"), (std::vector<std::string>{"stmplAB", "stmpl\xE4X"}));
  EXPECT_EQ(raw.GetByTeilKuerzel("nothing"), kKtNotFound);

  EXPECT_TRUE(pool.DeleteParam(0, "wstrntm001"));
  EXPECT_FALSE(pool.RestoreParam(0, "wstrntm001", value));
  EXPECT_TRUE(pool.DeleteParam(0, "wstrntm001"));  // already gone is fine

  CZParPool ro(dbDatabaseRO);
  EXPECT_FALSE(ro.StoreParam(0, "x", "y"));
}

// A stored level grants that level and the lower ones. No entry means no permission. Setting level
// 1 afterwards takes level 2 away, and another user gets nothing from this entry.
TEST_F(Records, Permissions) {
  CZProgPool pool;
  EXPECT_FALSE(pool.GetPermission(317, "anna", 1));  // no entry: no permission
  ASSERT_TRUE(pool.SetPermission(317, "anna", 2));
  EXPECT_TRUE(pool.GetPermission(317, "anna", 2));
  EXPECT_TRUE(pool.GetPermission(317, "anna", 1));
  EXPECT_FALSE(pool.GetPermission(317, "anna", 3));
  EXPECT_FALSE(pool.GetPermission(317, "bert", 1));
  ASSERT_TRUE(pool.SetPermission(317, "anna", 1));
  EXPECT_FALSE(pool.GetPermission(317, "anna", 2));
}

// "1/23/456" gives disk 23 and file 456. A 20-digit reference splits into two 10-digit numbers, 12
// and 345. A plain number, a non-digit part or empty text fails.
TEST_F(Records, ArchiveReferences) {
  struct Case {
    const char* ref;
    bool ok;
    long disk, file;
  } cases[] = {{"1/23/456", true, 23, 456}, {"7/8", true, 8, 8}, {"00000000120000000345", true, 12, 345}, {"12345", false, 0, 0},
               {"1/x/3", false, 0, 0}, {"", false, 0, 0}};
  for (const auto& c : cases) {
    long disk = 0, file = 0;
    EXPECT_EQ(CZArchiv::ParseReferenz(c.ref, disk, file), c.ok) << c.ref;
    if (c.ok) {
      EXPECT_EQ(std::make_pair(disk, file), std::make_pair(c.disk, c.file)) << c.ref;
    }
  }
  struct E {
    const char* nr;
    const char* id;
    const char* ref;
    const char* ref20;
  } entries[] = {{"   1", "    5", "1/2/3", ""}, {"   2", "    5", "", "00000000020000000004"}, {"   3", "    6", "1/2/3", ""}};
  for (const auto& e : entries) {
    CZArchiv a;
    a.m_PatNr = "P";
    a.m_LfdNr = e.nr;
    a.m_ArchivId = e.id;
    a.m_Referenz = e.ref;
    a.m_Referenz20 = e.ref20;
    ASSERT_EQ(a.Write(), kKtOk);
  }
  // GetByIds matches disk and file in either reference form: entry 2 through its 20-digit form,
  // entry 3 through "1/2/3" under archive id 6. Entry 1 also has "1/2/3" but lies under id 5.
  CZArchiv a(dbDatabaseRO);
  ASSERT_EQ(a.GetByIds("P", 5, 2, 4), kKtOk);
  EXPECT_EQ(a.m_LfdNr, "   2");
  ASSERT_EQ(a.GetByIds("P", 6, 2, 3), kKtOk);
  EXPECT_EQ(a.m_LfdNr, "   3");
  EXPECT_EQ(a.GetByIds("P", 5, 9, 9), kKtNotFound);
  EXPECT_EQ(a.GetByIds("Q", 5, 2, 3), kKtNotFound);
}

// Inside the window that the cases bracket, key 7 becomes 5 and key 19 becomes 16. Just outside
// the window, and for key 0, the key comes back unchanged.
TEST_F(Records, VatKeyOfTheSecondHalfOf2020) {
  struct Case {
    const char* key;
    const char* date;
    const char* want;
  } cases[] = {{"7", "20200630", "7"}, {"7", "20200701", "5"}, {"19", "20201231", "16"}, {"19", "20210101", "19"}, {"0", "20200801", "0"}};
  for (const auto& c : cases) EXPECT_EQ(CZGO::UStKeyHack(c.key, c.date), c.want) << c.key << " " << c.date;
}

// GetQuilonDaten fills six slots even when it fails. After a Set with four values, the last two
// read back empty. OpenPracticeDatabase then loads the system and practice rows into the db
// globals; workstation 12 and instance 3 join to " 123".
TEST_F(Records, QuilonDataAndWorkingContext) {
  CZMoxSystem sys;
  sys.m_SystemId = CZMoxSystem::kSystemId;
  sys.m_KundenNr = "K-1";
  sys.m_PraxisId = "PX";
  sys.m_MdId = "M1";
  sys.m_QuilonGlobal = "1";
  sys.m_Schulversion = "0";
  ASSERT_EQ(sys.Write(), kKtOk);
  CZPraxis praxis;
  praxis.m_PraxisId = "PX";
  praxis.m_ExternPraxisId = "EXT";
  praxis.m_GematikMandantId = "GM";
  praxis.m_RAVIKV3LocationId = "LOC";
  ASSERT_EQ(praxis.Write(), kKtOk);

  std::vector<std::string> six;
  EXPECT_FALSE(praxis.GetQuilonDaten(six));
  EXPECT_EQ(six.size(), 6u);
  ASSERT_EQ(praxis.SetQuilonDaten({"id", "contact", "uid", "nr"}), kKtOk);  // super PIN and sixth left out
  CZPraxis back(dbDatabaseRO);
  back.m_PraxisId = "PX";
  ASSERT_EQ(back.GetByK1(kKtExact), kKtOk);
  ASSERT_TRUE(back.GetQuilonDaten(six));
  EXPECT_EQ(six, (std::vector<std::string>{"id", "contact", "uid", "nr", "", ""}));

  ASSERT_TRUE(host::OpenPracticeDatabase({12, 3}).ok());
  EXPECT_EQ(dbKundenNr, "K-1");
  EXPECT_EQ(dbPraxisId, "PX");
  EXPECT_EQ(dbMdId, "M1");
  EXPECT_TRUE(dbQuilonGlobal);
  EXPECT_FALSE(dbSchulversion);
  EXPECT_EQ(dbExternPraxisId, "EXT");
  EXPECT_EQ(dbGematikMandantId, "GM");
  EXPECT_EQ(dbRAVIKV3LocationId, "LOC");
  EXPECT_EQ(dbLfdWorkstation + dbLfdInstanz, " 123");
  EXPECT_FALSE(host::LoadWorkingContext({1000, 1}).ok());
}

// ExternArchivId reads dbExternPraxisId as a signed 16-bit number. Surrounding spaces are allowed.
// A plus sign, hex, an inner space, trailing letters, empty or blank text, and values outside
// -32768 to 32767 fail, and the error message quotes the text.
TEST(ExternArchivId, IsTheExternalIdAsASixteenBitNumber) {
  const std::pair<const char*, std::optional<std::int16_t>> cases[] = {
      {"1", 1},         {"-32768", -32768}, {"32767", 32767},      {"  12 ", 12},         {"0", 0},
      {"32768", {}},    {"-32769", {}},     {"99999", {}},         {"1x", {}},            {"1 2", {}},
      {"", {}},         {"   ", {}},        {"+1", {}},            {"0x10", {}},          {"EXT", {}},
  };
  // The global is restored at the end so later tests see the practice's own value.
  const std::string saved = dbExternPraxisId;
  for (const auto& [text, expected] : cases) {
    dbExternPraxisId = text;
    auto id = host::ExternArchivId();
    // Converts the result to an optional so that success and failure compare against one expected
    // column.
    EXPECT_EQ(id.ok() ? std::optional(*id) : std::nullopt, expected) << '"' << text << '"';
    if (!id) {
      EXPECT_NE(id.error().message.find(std::string("\"") + text + "\""), std::string::npos) << id.error().message;
    }
  }
  dbExternPraxisId = saved;
}

}  // namespace
