// Plan application record: versions by date, application numbers, history,
// plan lock and marker, store paths.
#include <gtest/gtest.h>

#include "compat/Registry.h"
#include "host/records/ZPersonal.h"
#include "host/records/ZPlan.h"
#include "host/records/ZPraxis.h"
#include "moxfremd/EplanAntrag.h"
#include "support/Clock.h"
#include "support/CodePage.h"
#include "testkit/PracticeDb.h"
#include "testkit/RecordingHost.h"

using namespace support::literals;

namespace {

// The helpers add to the base's practice database only what each test needs.
class Ebz : public testkit::PracticeDbRoot {
 protected:
  // Practice in association "34", owner with billing number "12-3456", dentist "L1".
  void AddPractice() {
    CZPraxis praxis;
    praxis.m_PraxisId = "1";
    praxis.m_KZV = "34";
    ASSERT_EQ(praxis.Write(), kKtOk);
    // dbPraxisId selects practice 1 for the records written after it.
    dbPraxisId = "1";
    CZMandant md;
    md.m_MdId = "M1";
    md.m_AbrNr = "12-3456";
    ASSERT_EQ(md.Write(), kKtOk);
    CZLeb leb;
    leb.m_LebId = "L1";
    leb.m_GueltigAb = "20000101";
    // The dentist points at owner M1; the number tests need this link, since an owner that does
    // not exist gives error 1.
    leb.m_MdIdK = "M1";
    leb.m_ZANr = "123456789";
    ASSERT_EQ(leb.Write(), kKtOk);
  }
  static void AddPlan(const std::string& art) {
    CZPlan plan;
    // Keys are in padded form, the patient right-aligned in 10 characters and the plan in 3, like
    // kPat and kPlan.
    plan.m_PatNr = "      1234";
    plan.m_LfdPlan = "  1";
    plan.m_PlanArt = art;
    ASSERT_EQ(plan.Write(), kKtOk);
  }
  static CZPlan ReadPlan() {
    CZPlan plan(dbDatabaseRO);
    plan.m_PatNr = "      1234";
    plan.m_LfdPlan = "  1";
    // EXPECT rather than ASSERT, because the helper returns a value; on a miss the plan is
    // returned as read.
    EXPECT_EQ(plan.GetByK1(), kKtOk);
    return plan;
  }
  static CEBZStatusline Line(const std::string& antrag, const std::string& art) {
    CEBZStatusline l;
    l.m_sAntragsNummer = antrag;
    l.m_sArt = art;
    return l;
  }
  const std::string kPat = "      1234", kPlan = "  1";
};

TEST_F(Ebz, CurrentLogicVersionOnEverySwitchDay) {
  // Each switch is shown by the last day of one version and the first day of the next.
  const std::pair<const char*, const char*> cases[] = {
      {"20220331", "120"}, {"20220401", "130"}, {"20220630", "130"}, {"20220701", "140"},
      {"20230331", "140"}, {"20230401", "150"}, {"20230930", "150"}, {"20231001", "160"},
      {"20240331", "160"}, {"20240401", "170"}, {"20241231", "170"}, {"20250101", "200"},
      {"20260331", "200"}, {"20260401", "210"}};
  for (const auto& [day, version] : cases) {
    ASSERT_TRUE(support::SetFixedNow(day));
    EXPECT_EQ(CEplanAntrag::GetCurrentLogicVersion(), version) << day;
  }
}

TEST_F(Ebz, VersionValidityOnBoundaryDays) {
  struct Case {
    const char* day;
    const char* version;
    bool accepted;
    const char* box;  // caption of the message, empty: none
  };
  // Version 160 is refused after 20240630, also in dotted form; 170 warns from 20250301 through
  // 20250330, is accepted without a message on 20250331 and refused from 20250401.
  const Case cases[] = {
      {"20240630", "160", true, ""},
      {"20240701", "1.6.0", false, "EBZ Version ungültig"},
      {"20250228", "170", true, ""},
      {"20250301", "170", true, "EBZ Version läuft demnächst ab"},
      {"20250330", "170", true, "EBZ Version läuft demnächst ab"},
      {"20250331", "170", true, ""},
      {"20250401", "170", false, "EBZ Version ungültig"},
      {"20300101", "210", true, ""},
  };
  for (const auto& c : cases) {
    // A new RecordingHost for each case, so each case sees only its own messages.
    testkit::RecordingHost host;
    ASSERT_TRUE(support::SetFixedNow(c.day));
    EXPECT_EQ(CEplanAntrag::IsValidEBZVersion(c.version), c.accepted) << c.day << " " << c.version;
    const auto lines = host.Lines();
    if (*c.box) {
      ASSERT_EQ(lines.size(), 1u) << c.day;
      // The caption stands between bars in the recorded line; Ansi converts it to the encoding of
      // the recorded lines first.
      EXPECT_NE(lines[0].find("|" + support::Ansi(c.box) + "|"), std::string::npos) << lines[0];
    } else {
      EXPECT_TRUE(lines.empty()) << c.day;
    }
  }
  testkit::RecordingHost host;
  ASSERT_TRUE(support::SetFixedNow("20240701"));
  // The return value is ignored here: only the full text of the invalid-version message is
  // checked.
  CEplanAntrag::IsValidEBZVersion("160");
  EXPECT_EQ(host.Texts().at(0),
            "Sie verwenden für das Versenden des Dokuments eine nicht mehr gültige EBZ-Version.\n"
            "Bitte installieren Sie zunächst das aktuelle Mox/Mox Practice Suite Update\n"
            "und nehmen danach den Versand erneut vor."_ansi);
}

TEST_F(Ebz, NewApplicationNumberPositions) {
  AddPractice();
  CEplanAntrag a;
  // The arguments are dentist L1, date 20240815, kind ZER, patient 1234, plan 7 and running number
  // 3.
  const std::string nr = a.GetNewAntragsnummer("L1", "20240815", "ZER", "1234", "7", 3);
  ASSERT_EQ(a.m_nError, 0);
  //                 billing   YYMM code patient    plan lfd
  EXPECT_EQ(nr, std::string("006123456") + "2408" + "ZE" + "0000001234" + "007" + "03");
  // The patient and plan parts come back padded to 10 and 3 characters.
  EXPECT_EQ(CEplanAntrag::GetPatNrFromAntrag(nr), "      1234");
  EXPECT_EQ(CEplanAntrag::GetPlanNrFromAntrag(nr), "  7");
  EXPECT_EQ(CEplanAntrag::GetDokArtFromAntrag(nr), "ZE");

  // Increment raises the last two digits from 03 to 04, and given a date it also sets YYMM to
  // 2501; Decrement gives 02; going below 00 or above 99 gives an empty result.
  EXPECT_EQ(CEplanAntrag::IncrementAntragsnummer(nr).substr(28), "04");
  EXPECT_EQ(CEplanAntrag::IncrementAntragsnummer(nr, "20250102").substr(9), "2501ZE000000123400704");
  EXPECT_EQ(CEplanAntrag::DecrementAntragsnummer(nr).substr(28), "02");
  EXPECT_EQ(CEplanAntrag::DecrementAntragsnummer(nr.substr(0, 28) + "00"), "");
  EXPECT_EQ(CEplanAntrag::IncrementAntragsnummer(nr.substr(0, 28) + "99"), "");

  // The last two digits decide whether this is a notification number: 60 is not one, 61 is.
  EXPECT_FALSE(CEplanAntrag::IsMitteilungsNummer(nr.substr(0, 28) + "60"));
  EXPECT_TRUE(CEplanAntrag::IsMitteilungsNummer(nr.substr(0, 28) + "61"));
}

TEST_F(Ebz, BillingNumberAssociationMapping) {
  // Associations 09, 33 and 34 become 06; 01, 03, 05 and 07 become 02; all others stay as they
  // are.
  const std::pair<const char*, const char*> cases[] = {{"09", "06"}, {"33", "06"}, {"34", "06"}, {"01", "02"},
                                                       {"03", "02"}, {"05", "02"}, {"07", "02"}, {"02", "02"},
                                                       {"11", "11"}, {"06", "06"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(CEplanAntrag::PatchKZVNr(in), out) << in;
  CZMandant md;
  CZPraxis praxis;
  praxis.m_KZV = "34";
  md.m_AbrNr = "1 2/3456789";
  // Non-digits are dropped and the first six digits follow the mapped 06: "1 2/3456789" gives
  // 123456, and "42" is zero-padded to 000042.
  EXPECT_EQ(CEplanAntrag::FormatAbrechNummer(md, praxis), "06123456");
  md.m_AbrNr = "42";
  EXPECT_EQ(CEplanAntrag::FormatAbrechNummer(md, praxis), "06000042");
}

TEST_F(Ebz, NewApplicationNumberErrors) {
  CEplanAntrag a;
  // The errors are checked in order of setup: no practice gives 6, an unknown dentist 5, and a
  // dentist whose owner M9 does not exist 1.
  EXPECT_EQ(a.GetNewAntragsnummer("L1", "20240815", "ZER", "1234", "1", 1), "");
  EXPECT_EQ(a.m_nError, 6);  // no practice
  AddPractice();
  EXPECT_EQ(a.GetNewAntragsnummer("L9", "20240815", "ZER", "1234", "1", 1), "");
  EXPECT_EQ(a.m_nError, 5);  // no dentist
  CZLeb orphan;
  orphan.m_LebId = "L2";
  orphan.m_GueltigAb = "20000101";
  orphan.m_MdIdK = "M9";
  ASSERT_EQ(orphan.Write(), kKtOk);
  EXPECT_EQ(a.GetNewAntragsnummer("L2", "20240815", "ZER", "1234", "1", 1), "");
  EXPECT_EQ(a.m_nError, 1);  // no practice owner
  // Patient numbers with separators, dots, letters or more than 10 characters give error 7.
  for (const char* pat : {"../../x", "12/34", "..", "12345678901", "1234\\..", "ab"}) {
    EXPECT_EQ(a.GetNewAntragsnummer("L1", "20240815", "ZER", pat, "1", 1), "") << pat;
    EXPECT_EQ(a.m_nError, 7) << pat;
  }
  // An unknown kind, or a plan number with a slash, gives no number either.
  EXPECT_EQ(a.GetNewAntragsnummer("L1", "20240815", "XYZ", "1234", "1", 1), "");
  EXPECT_EQ(a.GetNewAntragsnummer("L1", "20240815", "ZER", "1234", "1/", 1), "");
}

TEST_F(Ebz, StorePathKeepsHostileNumbersOut) {
  // Leading blanks are trimmed from the patient, and kind UP is stored under PA.
  EXPECT_EQ(CEplanAntrag::GetEBZStorePath("      1234", "ZE"), "C:\\Mox\\Data\\EBZ\\1234\\ZE\\");
  EXPECT_EQ(CEplanAntrag::GetEBZStorePath("1234", "UP"), "C:\\Mox\\Data\\EBZ\\1234\\PA\\");
  // Any patient part that is not plain digits, including an empty or blank one, gives no path.
  for (const char* pat : {"..", "..\\..\\Temp", "12/../34", "C:\\x", "", "   ", "1 2"})
    EXPECT_EQ(CEplanAntrag::GetEBZStorePath(pat, "ZE"), "") << pat;
  EXPECT_EQ(CEplanAntrag::GetEBZStorePath("1234", ".."), "");
  const std::string nr = "006123456" "2408" "ZE" "0000001234" "007" "03";
  EXPECT_EQ(CEplanAntrag::MakeEBZFileName(nr, "EEBZ0_" + nr + ".xml"),
            "C:\\Mox\\Data\\EBZ\\1234\\ZE\\EEBZ0_" + nr + ".xml");
  // File names that carry path parts or .. are refused.
  EXPECT_EQ(CEplanAntrag::MakeEBZFileName(nr, "..\\..\\evil.xml"), "");
  EXPECT_EQ(CEplanAntrag::MakeEBZFileName(nr, ".."), "");
  // A number whose patient part is not digits has no store.
  EXPECT_EQ(CEplanAntrag::MakeEBZFileName("0061234562408ZE../../../007" "03", "a.xml"), "");
  // GetFileName keeps the part after the last backslash, and CutPath the part up to and including
  // it.
  EXPECT_EQ(CEplanAntrag::GetFileName("C:\\a\\b\\EEBZ0_1.xml"), "EEBZ0_1.xml");
  EXPECT_EQ(CEplanAntrag::CutPath("C:\\a\\b\\EEBZ0_1.xml"), "C:\\a\\b\\");
}

TEST_F(Ebz, HistorySequenceUpdateAndLookups) {
  const std::string a1 = "0061234562408ZE000000123400101";
  // The IK is stored, but the reserve field is not, so it reads back empty.
  CEBZStatusline first = Line(a1, "1");
  first.m_sIK = "109999999";
  first.m_sReserve = "not stored";
  ASSERT_TRUE(CEplanAntrag::CreateOrUpdateEBZentry(kPat, kPlan, first));
  // A new line gets the next sequence number, padded to 3.
  EXPECT_EQ(first.m_sLfdNr, "  1");
  CEBZStatusline second = Line(a1, "4");
  ASSERT_TRUE(CEplanAntrag::WriteStatus(second));  // numbers from the application number
  EXPECT_EQ(second.m_sLfdNr, "  2");
  EXPECT_TRUE(CEplanAntrag::HasEBZPlan(kPat, kPlan));
  EXPECT_FALSE(CEplanAntrag::HasEBZPlan(kPat, "  2"));
  EXPECT_TRUE(CEplanAntrag::IsEBZUpdatePossible(kPat, kPlan, a1));

  // Updating the line with sequence 1 changes it in place, so there are still two lines.
  first.m_sSendeDatum = "20240816";
  ASSERT_TRUE(CEplanAntrag::CreateOrUpdateEBZentry(kPat, kPlan, first));
  std::vector<CEBZStatusline> lines;
  ASSERT_EQ(CEplanAntrag::DoReadEBZ(kPat, kPlan, lines), 2);
  EXPECT_EQ(lines[0].m_sSendeDatum, "20240816");
  EXPECT_EQ(lines[0].m_sIK, "109999999");
  EXPECT_EQ(lines[0].m_sReserve, "");
  EXPECT_EQ(lines[1].m_sArt, "4");
  // Once a1 has a send date it may no longer be updated, but another number still may.
  EXPECT_FALSE(CEplanAntrag::IsEBZUpdatePossible(kPat, kPlan, a1));
  EXPECT_TRUE(CEplanAntrag::IsEBZUpdatePossible(kPat, kPlan, "other"));

  // The third argument lists the kinds to match: "12" finds the kind-1 line at 0, no kinds gives
  // 1, and "3", which no line has, appends a new line for a1 and returns its index.
  EXPECT_EQ(CEplanAntrag::FindStatusLine(a1, lines, "12"), 0u);
  EXPECT_EQ(CEplanAntrag::FindStatusLine(a1, lines), 1u);
  EXPECT_EQ(CEplanAntrag::FindStatusLine(a1, lines, "3"), 2u);  // appended
  EXPECT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2].m_sAntragsNummer, a1);

  std::string ik;
  // Returns the last sent application of the kinds in "12" and fills ik from its line.
  EXPECT_EQ(CEplanAntrag::GetLastSendAntrag(kPat, kPlan, ik, "12"), a1);
  EXPECT_EQ(ik, "109999999");
  EXPECT_EQ(CEplanAntrag::GetPrevAntragNr(kPat, kPlan, "2"), "");

  // An update of a sequence that is gone is refused with its message.
  testkit::RecordingHost host;
  // Sequence 99 does not exist, so the update fails and shows the table message once.
  CEBZStatusline gone = Line(a1, "1");
  gone.m_sLfdNr = " 99";
  EXPECT_FALSE(CEplanAntrag::CreateOrUpdateEBZentry(kPat, kPlan, gone));
  EXPECT_EQ(host.Texts(), std::vector<std::string>{"Problem EBZ-Tabelle..."});

  // Removal succeeds only while the line still exists.
  EXPECT_TRUE(CEplanAntrag::RemoveEBZEntry(kPat, kPlan, a1, "  1"));
  EXPECT_FALSE(CEplanAntrag::RemoveEBZEntry(kPat, kPlan, a1, "  1"));
  CEBZStatusline third = Line(a1, "1");
  ASSERT_TRUE(CEplanAntrag::CreateOrUpdateEBZentry(kPat, kPlan, third));
  EXPECT_EQ(third.m_sLfdNr, "  3");  // highest + 1, not a gap filled
}

TEST_F(Ebz, StatusLinesFromTheNumberSitBesideAPlanStoredWithoutBlanks) {
  CZPlan plan;
  plan.m_PatNr = "1234";
  plan.m_LfdPlan = "1";
  plan.m_PlanArt = "ZE";
  // The plan is stored without blanks; WriteStatus takes patient and plan from the number and
  // stores the line beside this plan, so the unpadded key finds it and the padded one does not.
  ASSERT_EQ(plan.Write(), kKtOk);
  CEBZStatusline line = Line("0061234562408ZE000000123400101", "4");
  ASSERT_TRUE(CEplanAntrag::WriteStatus(line));
  std::vector<CEBZStatusline> lines;
  EXPECT_EQ(CEplanAntrag::DoReadEBZ("1234", "1", lines), 1);
  EXPECT_EQ(CEplanAntrag::DoReadEBZ(kPat, kPlan, lines), 0);
  // Readers given either form meet the stored key; without a plan, the form
  // of an application number.
  using Key = std::pair<std::string, std::string>;
  EXPECT_EQ(CEplanAntrag::GetPlanKey(kPat, kPlan), (Key{"1234", "1"}));
  EXPECT_EQ(CEplanAntrag::GetPlanKey("1234", "1"), (Key{"1234", "1"}));
  // Without a plan the padded form is used: patient 99 is padded to 10 characters and plan 2 to 3.
  EXPECT_EQ(CEplanAntrag::GetPlanKey("99", "2"), (Key{"        99", "  2"}));
  EXPECT_EQ(CEplanAntrag::GetPlanKey("123456789012", "1"), (Key{"123456789012", "  1"}));  // never cut
  // The removal of a refreshed application finds the line beside that plan.
  CEBZStatusline antrag = Line("0061234562408ZE000000123400102", "1");
  ASSERT_TRUE(CEplanAntrag::WriteStatus(antrag));
  // ReplaceEBZEntry removes the kind-1 line of the refreshed number, and the earlier kind-4 line
  // stays.
  EXPECT_TRUE(CEplanAntrag::ReplaceEBZEntry(antrag.m_sAntragsNummer));
  ASSERT_EQ(CEplanAntrag::DoReadEBZ("1234", "1", lines), 1);
  EXPECT_EQ(lines[0].m_sArt, "4");
}

TEST_F(Ebz, ApplicationStatus) {
  const std::string a = "0061234562408ZE000000123400101", b = "0061234562408ZE000000123400102";
  std::string text;
  // Expected results: no line gives -3, unsent -1, sent without answer -4, an error document -5,
  // and an answer with indicator 1 gives 1.
  EXPECT_EQ(CEplanAntrag::GetAntragsStatus(kPat, kPlan, a, text), -3);
  CEBZStatusline la = Line(a, "1");
  ASSERT_TRUE(CEplanAntrag::CreateOrUpdateEBZentry(kPat, kPlan, la));
  EXPECT_EQ(CEplanAntrag::GetAntragsStatus(kPat, kPlan, a, text), -1);
  la.m_sSendeDatum = "20240801";
  ASSERT_TRUE(CEplanAntrag::CreateOrUpdateEBZentry(kPat, kPlan, la));
  EXPECT_EQ(CEplanAntrag::GetAntragsStatus(kPat, kPlan, a, text), -4);
  CEBZStatusline err = Line(a, "4");
  ASSERT_TRUE(CEplanAntrag::CreateOrUpdateEBZentry(kPat, kPlan, err));
  EXPECT_EQ(CEplanAntrag::GetAntragsStatus(kPat, kPlan, a, text), -5);
  CEBZStatusline answer = Line(a, "3");
  answer.m_sAntwortKz = "1";
  ASSERT_TRUE(CEplanAntrag::CreateOrUpdateEBZentry(kPat, kPlan, answer));
  EXPECT_EQ(CEplanAntrag::GetAntragsStatus(kPat, kPlan, a, text), 1);
  EXPECT_EQ(CEplanAntrag::GetLastAcceptedAntrag(kPat, kPlan), a);

  CEBZStatusline lb = Line(b, "1");
  lb.m_sStoerung = "1";  // went by post
  ASSERT_TRUE(CEplanAntrag::CreateOrUpdateEBZentry(kPat, kPlan, lb));
  // Marker 1 gives status 1 and makes b the last sent application, with neither a send date nor an
  // answer.
  EXPECT_EQ(CEplanAntrag::GetAntragsStatus(kPat, kPlan, b, text), 1);
  std::string ik;
  EXPECT_EQ(CEplanAntrag::GetLastSendAntrag(kPat, kPlan, ik), b);
  lb.m_sStoerung = "2";  // marked invalid: no longer the last sent one
  ASSERT_TRUE(CEplanAntrag::CreateOrUpdateEBZentry(kPat, kPlan, lb));
  EXPECT_EQ(CEplanAntrag::GetLastSendAntrag(kPat, kPlan, ik), a);
  CEBZStatusline refused = Line(b, "3");
  refused.m_sAntwortKz = "2";
  ASSERT_TRUE(CEplanAntrag::CreateOrUpdateEBZentry(kPat, kPlan, refused));
  // Lines are examined in history order: the unsent application decides first.
  EXPECT_EQ(CEplanAntrag::GetAntragsStatus(kPat, kPlan, b, text), -1);
  lb.m_sSendeDatum = "20240802";
  ASSERT_TRUE(CEplanAntrag::CreateOrUpdateEBZentry(kPat, kPlan, lb));
  // Once b has a send date, its answer with indicator 2 decides, giving -2.
  EXPECT_EQ(CEplanAntrag::GetAntragsStatus(kPat, kPlan, b, text), -2);
}

TEST_F(Ebz, RefreshRemovesTheOutdatedRecord) {
  AddPractice();
  CEplanAntrag rec;
  // The number is for patient 1234, plan 1, running number 1, and is then written as a status
  // line.
  const std::string old = rec.GetNewAntragsnummer("L1", "20240815", "ZER", "1234", "1", 1);
  CEBZStatusline l = Line(old, "1");
  ASSERT_TRUE(CEplanAntrag::WriteStatus(l));
  // In the same month the number and its record stay; in another month YYMM becomes 2410,
  // everything from position 13 on is kept, and the old record is removed.
  EXPECT_EQ(rec.RefreshAntragsnummer(old, "20240820", "L1"), old);  // same month: kept
  EXPECT_TRUE(CEplanAntrag::HasEBZPlan(kPat, kPlan));
  const std::string renewed = rec.RefreshAntragsnummer(old, "20241002", "L1");
  EXPECT_EQ(renewed.substr(9, 4), "2410");
  EXPECT_EQ(renewed.substr(13), old.substr(13));
  EXPECT_FALSE(CEplanAntrag::HasEBZPlan(kPat, kPlan));
}

TEST_F(Ebz, LockAndPlanMarker) {
  ASSERT_TRUE(support::SetFixedNow("20240815"));
  EXPECT_FALSE(CEplanAntrag::SetEBZLock(kPat, kPlan));  // no plan
  AddPlan("2");
  // The lock holds this workstation's and instance's numbers, and clearing it writes four blanks.
  ASSERT_TRUE(CEplanAntrag::SetEBZLock(kPat, kPlan));
  EXPECT_EQ(CEplanAntrag::GetEBZLock(kPat, kPlan), dbLfdWorkstation + dbLfdInstanz);
  EXPECT_TRUE(CEplanAntrag::HasEBZLock(kPat, kPlan));
  ASSERT_TRUE(CEplanAntrag::ClearMyEBZLock(kPat, kPlan));
  EXPECT_EQ(CEplanAntrag::GetEBZLock(kPat, kPlan), "    ");
  EXPECT_FALSE(CEplanAntrag::HasEBZLock(kPat, kPlan));

  const std::string nr = "0061234562408ZE000000123400101";
  // Kind 4 marks b; kind 5 marks c and records the send date and application status 1; kind 1
  // marks l and records the answer date, all on the fixed day.
  EXPECT_EQ(CEplanAntrag::SetPlanMarker(kPat, kPlan, 4, nr, false), "b");
  EXPECT_EQ(CEplanAntrag::SetPlanMarker(kPat, kPlan, 4, nr, true), "b");  // notification: unchanged
  EXPECT_EQ(CEplanAntrag::SetPlanMarker(kPat, kPlan, 5, nr, false), "c");
  CZPlan plan = ReadPlan();
  EXPECT_EQ(plan.m_EBZSendedatum, "20240815");
  EXPECT_EQ(plan.m_AntragsStatus, "1");
  EXPECT_EQ(CEplanAntrag::SetPlanMarker(kPat, kPlan, 1, nr, false), "l");
  EXPECT_EQ(ReadPlan().m_EBZAntwortdatum, "20240815");
}

TEST_F(Ebz, PlanMarkerOfPeriodontalPlans) {
  ASSERT_TRUE(support::SetFixedNow("20240815"));
  AddPlan("4");
  const std::string base = "0061234562408PA0000001234001";
  // For PA numbers the last two digits count: 50 changes nothing, 49 marks b, and notification 61
  // with kind 5 marks b and sets the PAR date.
  EXPECT_EQ(CEplanAntrag::SetPlanMarker(kPat, kPlan, 4, base + "50", false), "");  // extension: unchanged
  EXPECT_EQ(CEplanAntrag::SetPlanMarker(kPat, kPlan, 4, base + "49", false), "b");
  EXPECT_EQ(CEplanAntrag::SetPlanMarker(kPat, kPlan, 5, base + "61", true), "b");
  EXPECT_EQ(ReadPlan().m_PARCPTDatum, "20240815");
}

TEST_F(Ebz, AdmittedFeeCodes) {
  CEplanAntrag a;
  // Codes with Ä are converted by Ansi before the check; the empty code is refused, the table
  // holds 142 codes, and a copy carries all of them.
  for (const char* code : {"Ä925a", "19", "98h/1", "119d", "605", "K9"})
    EXPECT_TRUE(a.IsValidEBZBemaLeistung(support::Ansi(code))) << code;
  for (const char* code : {"", "K5", "119e", "Ä925e", "01"}) EXPECT_FALSE(a.IsValidEBZBemaLeistung(code)) << code;
  EXPECT_EQ(a.m_BemaMap.size(), 142u);
  CEplanAntrag copy(a);
  EXPECT_EQ(copy.m_BemaMap, a.m_BemaMap);
}

}  // namespace

// The switch is a registry value a user may set by hand: a string of the
// buffer's full size without its NUL, and numbers beyond int, read safely.
TEST_F(Ebz, KimSimulationSwitchIsReadWithinItsSize) {
  using namespace compat;
  // Each case writes the value and then reads the switch: 64 characters without a NUL are read, 65
  // are not, numbers beyond int count as on when positive and off when negative, and an embedded
  // NUL ends the value.
  struct Case {
    DWORD type;
    std::string data;
    bool active;
  } cases[] = {
      {REG_SZ, std::string(64, '7'), true},  // exactly the buffer, no NUL
      {REG_SZ, std::string(63, '0') + "1", true},
      {REG_SZ, "99999999999999999999", true},
      {REG_SZ, std::string("0\0" "9", 3), false},
      {REG_SZ, "-99999999999999999999", false},
      {REG_SZ, std::string(65, '1'), false},  // longer than the switch ever is: not read
      {REG_DWORD, std::string("\x01\0\0\0", 4), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    HKEY k = nullptr;
    // The key is opened and closed each round, so the switch reads the value just written.
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Kelto\\Mox", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(k, "MoxKimSim", 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()), static_cast<DWORD>(c.data.size())),
              ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_EQ(CEplanAntrag::IsKIMSimulationActive(), c.active);
  }
}
