// The practice's external archive id, as the archive program gets it: a
// signed 16-bit number, or no call that names an archive at all.
#include <gtest/gtest.h>

#include "archive/ArchivSimRoot.h"
#include "host/records/ZPraxis.h"

namespace {

class ArchivPracticeIdTest : public archivtest::ArchivSimRoot {
 protected:
  void SetExternId(const std::string& id) {
    CZPraxis praxis;
    praxis.m_PraxisId = dbPraxisId;
    ASSERT_EQ(praxis.GetByK1(kKtExact), kKtOk);
    praxis.m_ExternPraxisId = id;
    ASSERT_EQ(praxis.Rewrite(), kKtOk);
    ASSERT_TRUE(host::LoadWorkingContext().ok());
    ASSERT_EQ(dbExternPraxisId, id);
  }
  // Calls that name an archive: InitArchiv and the index look-ups (method 8).
  std::vector<std::string> ArchiveCalls() const {
    std::vector<std::string> named;
    for (const auto& c : Calls())
      if (c.rfind("8|", 0) == 0) named.push_back(c);
    return named;
  }
};

// Cut to 16 bits, "99999" named archive -31073 and "70000" archive 4464;
// read as atoi reads, "1x" named archive 1 and an empty id archive 0.
const char* const kBadIds[] = {"99999", "70000", "-32769", "1x", "1 2", "", "EXT"};

TEST_F(ArchivPracticeIdTest, OnlyASixteenBitNumberLogsOn) {
  for (const char* id : kBadIds) {
    SCOPED_TRACE(std::string("id \"") + id + "\"");
    SetExternId(id);
    ClearCalls();
    CMoxArchiv archiv(nullptr, false, true);
    EXPECT_FALSE(archiv.IsLoggedOn());
    EXPECT_EQ(ArchiveCalls(), std::vector<std::string>{});
  }
  // The suite pads numbers in its text fields with blanks. (The simulated
  // archive knows only archives above 0.)
  for (const auto& [id, call] : {std::pair{"1", "8|1"}, {"32767", "8|32767"}, {"  7 ", "8|7"}}) {
    SetExternId(id);
    ClearCalls();
    CMoxArchiv archiv(nullptr, false, true);
    EXPECT_TRUE(archiv.IsLoggedOn()) << id << ": " << archiv.Interface().LastError();
    EXPECT_EQ(ArchiveCalls(), std::vector<std::string>{call});
  }
}

TEST_F(ArchivPracticeIdTest, AnIdChangedToANonNumberAfterLogOnReachesNoSearch) {
  SetExternId("1");
  CMoxArchiv archiv(nullptr, false, true);
  ASSERT_TRUE(archiv.IsLoggedOn()) << archiv.Interface().LastError();
  for (const char* id : kBadIds) {
    SCOPED_TRACE(std::string("id \"") + id + "\"");
    SetExternId(id);
    ClearCalls();
    EXPECT_FALSE(archiv.TransferMasterData(m_pat));
    EXPECT_FALSE(archiv.ShowArchivXray(m_pat, {}));
    std::vector<CBVSData> found;
    EXPECT_FALSE(archiv.SuchArchiv(m_pat, found));
    EXPECT_EQ(ArchiveCalls(), std::vector<std::string>{});
    EXPECT_FALSE(Called("75")) << "no master data sent";
  }
}

TEST_F(ArchivPracticeIdTest, TheCliNamesTheBadId) {
  SetExternId("1x");
  auto folders = testkit::RunCli(Root(), "archive folders 1001");
  EXPECT_EQ(folders.rc, 1);
  EXPECT_EQ(folders.out, "");
  EXPECT_NE(folders.err.find("external archive id \"1x\" is no number from -32768 to 32767"), std::string::npos)
      << folders.err;
}

}  // namespace
