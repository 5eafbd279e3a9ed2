/*
 * Tests how CLabRechKZBV builds laboratory order numbers from the practice database. A number is a
 * practice prefix, patient number, plan kind code, plan number, laboratory number and a check
 * digit from Pruefziffer, joined by hyphens. Each test writes plan, laboratory block, dentist or
 * mandant records and compares the text built from them. Any missing record in the chain from plan
 * to dentist to mandant to practice yields empty text. TestRech makes the protected prefix builder
 * callable, so its compact, long, with-practice and without-practice forms can be checked on their
 * own.
 */
#include <gtest/gtest.h>

#include "LabPractice.h"
#include "host/records/ZPersonal.h"
#include "host/records/ZPlan.h"
#include "host/records/ZPraxis.h"
#include "moxfremd/LabRechKZBV.h"
#include "testkit/PracticeDb.h"

namespace {

// Makes the protected AuftragsnummerMandant public so the prefix forms can be tested directly.
class TestRech : public CLabRechKZBV {
 public:
  using CLabRechKZBV::AuftragsnummerMandant;
};

// A practice "2" in association "37" with mandant "1" (billing number
// "12/3428", postcode "44892") and dentist "7" billing through it: the
// compact prefix is "289202-", as in the published example numbers.
class AuftragsnummerDb : public testkit::PracticeDbRoot {
 protected:
  void SetUp() override {
    PracticeDbRoot::SetUp();
    labtest::AddLabPractice("37");
    if (HasFatalFailure()) return;
  }

  // Writes a plan for patient 600, with dentist "7" unless another is given; an empty lebId writes
  // a plan without a dentist.
  static void AddPlan(const std::string& lfdPlan, const std::string& art,
                      const std::string& lebId = "7") {
    CZPlan plan;
    plan.ClearAll();
    plan.m_PatNr = "600";
    plan.m_LfdPlan = lfdPlan;
    plan.m_PlanArt = art;
    plan.m_LebId = lebId;
    ASSERT_EQ(plan.Write(), kKtOk);
  }
};

TEST_F(AuftragsnummerDb, BuildsThePublishedExampleNumber) {
  AddPlan("8040", "2");
  // Only the laboratory number differs between the two calls, and the check digit changes with it
  // (3, then 5).
  EXPECT_EQ(CLabRechKZBV::GetAuftragsnummer("600", "8040", "30"), "289202-600-ZE-8040-30-3");
  EXPECT_EQ(CLabRechKZBV::GetAuftragsnummer("600", "8040", "31"), "289202-600-ZE-8040-31-5");
  // Blanks of the host's fixed-width numbers do not reach the order number.
  CZPlan plan;
  plan.ClearAll();
  plan.m_PatNr = " 600";
  plan.m_LfdPlan = " 12";
  plan.m_PlanArt = "6";
  plan.m_LebId = "7";
  ASSERT_EQ(plan.Write(), kKtOk);
  const std::string n = CLabRechKZBV::GetAuftragsnummer(" 600", " 12", " 4");
  EXPECT_EQ(n.substr(0, n.size() - 1), "289202-600-KB-12-4-");
  // The last character is the check digit of everything before it.
  EXPECT_EQ(n.back(), CLabRechKZBV::Pruefziffer("289202-600-KB-12-4-"));
}

TEST_F(AuftragsnummerDb, PlanKindsAndTheirCodes) {
  // Plan kinds are matched case by case: "a" maps to ZE but "A" has no code. A kind without a code
  // makes the whole number empty.
  const std::pair<const char*, const char*> cases[] = {
      {"1", "KCH"}, {"2", "ZE"},  {"3", "ZE"},  {"a", "ZE"},  {"4", "PAR"},
      {"p", "PAR"}, {"5", "IMP"}, {"6", "KB"},  {"7", "KB"},  {"8", "KFO"},
      {"9", "KFO"}, {"n", "KFO"}, {"t", "KFO"}, {"x", ""},    {"A", ""},
  };
  // Each case writes its own plan number starting at 100, so the plans do not overwrite each
  // other.
  int lfd = 100;
  for (const auto& [code, art] : cases) {
    const std::string lfdPlan = std::to_string(lfd++);
    AddPlan(lfdPlan, code);
    const std::string n = CLabRechKZBV::GetAuftragsnummer("600", lfdPlan, "1");
    if (*art == '\0') {
      EXPECT_EQ(n, "") << code;
    } else {
      EXPECT_EQ(n.substr(0, n.size() - 1), "289202-600-" + std::string(art) + "-" + lfdPlan + "-1-")
          << code;
    }
  }
}

TEST_F(AuftragsnummerDb, OrthodonticBlockComesFromTheLaboratoryOrderNumber) {
  CZLBlock block;
  block.ClearAll();
  block.m_PatNr = "600";
  block.m_LfdPlan = "  0";
  // The block is looked up by the laboratory number without its first character, and the plan
  // number is "  0".
  block.m_LfdLBlock = " 23";  // "523" without its first character
  block.m_LebId = "7";
  ASSERT_EQ(block.Write(), kKtOk);
  const std::string n = CLabRechKZBV::GetAuftragsnummer("600", "  0", "523");
  EXPECT_EQ(n.substr(0, n.size() - 1), "289202-600-KFO-0-523-");
  EXPECT_EQ(CLabRechKZBV::GetAuftragsnummer("600", "  0", "524"), "");  // no block 24
}

TEST_F(AuftragsnummerDb, MissingRecordsGiveEmptyText) {
  // The plan's dentist "99" does not exist, so no prefix can be built.
  AddPlan("1", "2", "99");  // unknown dentist
  EXPECT_EQ(CLabRechKZBV::GetAuftragsnummer("600", "1", "1"), "");
  EXPECT_EQ(CLabRechKZBV::GetAuftragsnummer("600", "2", "1"), "");  // no plan
  AddPlan("3", "2", "");  // no dentist at all
  EXPECT_EQ(CLabRechKZBV::GetAuftragsnummer("600", "3", "1"), "");

  CZLeb leb;  // a dentist whose mandant is missing
  leb.ClearAll();
  leb.m_LebId = "8";
  leb.m_GueltigAb = "19800101";
  // Mandant "5" is not in the database, so the chain ends at the dentist.
  leb.m_MdIdK = "5";
  ASSERT_EQ(leb.Write(), kKtOk);
  AddPlan("4", "2", "8");
  EXPECT_EQ(CLabRechKZBV::GetAuftragsnummer("600", "4", "1"), "");
}

TEST_F(AuftragsnummerDb, PracticePrefixForms) {
  // The flags pick the form. The first adds the practice number (padded to "02" in the compact
  // form) and a hyphen; the second picks the compact prefix instead of the association and billing
  // number.
  EXPECT_EQ(TestRech::AuftragsnummerMandant("1", true, true), "289202-");
  EXPECT_EQ(TestRech::AuftragsnummerMandant("1", false, true), "2892");
  EXPECT_EQ(TestRech::AuftragsnummerMandant("1", true, false), "37-123428-2-");
  EXPECT_EQ(TestRech::AuftragsnummerMandant("1", false, false), "37-123428-");
  // An empty mandant or one that does not exist gives empty text instead of a partial prefix.
  EXPECT_EQ(TestRech::AuftragsnummerMandant("", true, true), "");
  EXPECT_EQ(TestRech::AuftragsnummerMandant("2", true, true), "");  // no such mandant

  CZMandantAdr kurz;  // short values are padded with "0" in the compact form
  kurz.ClearAll();
  kurz.m_MdId = "3";
  kurz.m_PraxisId = "2";
  kurz.m_AdrNr = "901";
  kurz.m_AbrNr = "5";
  kurz.m_PLZ = "";
  ASSERT_EQ(kurz.Write(), kKtOk);
  EXPECT_EQ(TestRech::AuftragsnummerMandant("3", true, true), "050002-");

  CZMandantAdr ohnePraxis;
  ohnePraxis.ClearAll();
  ohnePraxis.m_MdId = "4";
  ohnePraxis.m_PraxisId = "77";
  ohnePraxis.m_AdrNr = "902";
  ASSERT_EQ(ohnePraxis.Write(), kKtOk);
  // The mandant names practice "77", which is not in the database, so no prefix is built.
  EXPECT_EQ(TestRech::AuftragsnummerMandant("4", true, true), "");
}

}  // namespace
