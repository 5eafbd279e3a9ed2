/*
 * Checks CVddsMedia against VDDS_MMI.INI and a fake launcher. Construction registers the program
 * in the first free PVS slot. IsArchivInstalled needs an archive entry allowed for this practice
 * system and not switched off for the workstation. TakePicture writes a transfer file, starts the
 * archive command on it and reads the pictures back, and FillProgVector lists the BVS programs.
 * Read gives "NO_NAME" for a missing key.
 */
#include <gtest/gtest.h>

#include "testkit/VddsMediaRoot.h"
#include "compat/Profile.h"
#include "host/records/ZPools.h"
#include "moxfremd/VddsMedia.h"

namespace {

class CVddsMediaTest : public vddstest::VddsMediaRoot {
 protected:
  void SetUp() override {
    VddsMediaRoot::SetUp();
    // The archive switch is cached for the process, so each test drops it to start fresh.
    CVddsMedia::ResetArchivSwitchCache();
  }
  void Ini(const std::string& section, const std::string& key, const std::string& value) {
    ASSERT_TRUE(compat::profile::WriteString("VDDS_MMI.INI", section, key, value).ok());
  }
  std::string Read(const std::string& section, const std::string& key) {
    return compat::profile::ReadString("VDDS_MMI.INI", section, key, "NO_NAME");
  }
};

TEST_F(CVddsMediaTest, RegistrationTakesTheFirstFreeSlotOnceAndLaterOnlyUpdatesTheVersion) {
  Ini("PVS", "NAME1", "OTHER1");
  Ini("PVS", "NAME2", "OTHER2");
  // NAME3 is the first unused slot between the taken ones.
  Ini("PVS", "NAME4", "OTHER4");
  { CVddsMedia media; }
  EXPECT_EQ(Read("PVS", "NAME3"), "RAVIK_MOX");
  EXPECT_EQ(Read("RAVIK_MOX", "NAME"), "Sarnode Mox");
  EXPECT_EQ(Read("RAVIK_MOX", "VERSION"), "1.0");
  EXPECT_EQ(Read("RAVIK_MOX", "VERSION_RZ_CLIENT"), "1.3");
  // Lowering the client version shows that a later construction writes it again without taking
  // another slot.
  Ini("RAVIK_MOX", "VERSION_RZ_CLIENT", "0.9");
  { CVddsMedia media; }
  EXPECT_EQ(Read("PVS", "NAME5"), "NO_NAME");
  EXPECT_EQ(Read("RAVIK_MOX", "VERSION_RZ_CLIENT"), "1.3");
}

TEST_F(CVddsMediaTest, ArchiveNeedsARegisteredProgramForThisPracticeSystemAndNoHidingSwitch) {
  EXPECT_FALSE(CVddsMedia().IsArchivInstalled());
  Ini("BVS_ARCHIV", "NAME", "Archiv");
  EXPECT_TRUE(CVddsMedia().IsArchivInstalled());
  Ini("BVS_ARCHIV", "PVSLIMIT", "");
  EXPECT_TRUE(CVddsMedia().IsArchivInstalled());
  Ini("BVS_ARCHIV", "PVSLIMIT", "OTHER_PVS");
  EXPECT_FALSE(CVddsMedia().IsArchivInstalled());
  // With PVSLIMIT set to this program's own key, the archive counts until the switch for
  // workstation "  2", key wstarcl002, is set to 1.
  Ini("BVS_ARCHIV", "PVSLIMIT", "RAVIK_MOX");
  dbLfdWorkstation = "  2";
  ASSERT_TRUE(CZParPool().StoreParam(0, "wstarcl002", "1"));
  CVddsMedia::ResetArchivSwitchCache();
  EXPECT_FALSE(CVddsMedia().IsArchivInstalled());
  // Kept for the process: a changed switch is not seen.
  ASSERT_TRUE(CZParPool().StoreParam(0, "wstarcl002", "0"));
  EXPECT_FALSE(CVddsMedia().IsArchivInstalled());
}

TEST_F(CVddsMediaTest, TakePictureWritesTheBlockAndReadsThePictureSections) {
  Ini("BVS_ARCHIV", "NAME", "Archiv");
  Ini("BVS_ARCHIV", "PATDATIMPORT", "C:\\Arch\\arch.exe /a");
  Ini("BVS", "NAME3", "REAL_KEY");
  // The fake archive fills the transfer file with two picture sections, the second without MMOID,
  // and READY=1 as its answer.
  m_launcher->answer = [](const std::string& file) {
    auto w = [&](const char* s, const char* k, const char* v) { (void)compat::profile::WriteString(file, s, k, v); };
    w("MMOS", "COUNT", "2");
    w("MMO1", "MMOID", "ID1");
    w("MMO1", "TEETH", "11 12");
    w("MMO2", "COMMENT", "ohne Nummer");
    w("PATIENT", "READY", "1");
  };
  CVddsMedia media;
  // m_BVS names a key in the BVS section; its value REAL_KEY goes into the file, while m_BVS
  // itself stays "NAME3".
  media.m_BVS = "NAME3";
  // The line break becomes two blanks, so the name cannot add a READY line of its own to the
  // transfer file.
  media.m_LASTNAME = "Line\r\nREADY=1";
  EXPECT_EQ(media.TakePicture(true), 0);
  ASSERT_EQ(m_launcher->commandLines.size(), 1u);
  EXPECT_EQ(m_launcher->commandLines[0].rfind("C:\\Arch\\arch.exe /a C:\\Mox\\Temp\\Mox_MM", 0), 0u);
  const std::string& f = m_launcher->transferBytes.at(0);
  EXPECT_EQ(f.rfind("[PATIENT]\r\nPVS=RAVIK_MOX\r\nBVS=REAL_KEY\r\nPRXNR=\r\n", 0), 0u) << f;
  EXPECT_NE(f.find("\r\nLASTNAME=Line  READY=1\r\n"), std::string::npos);
  // true asks for DATE=SELECT and false for DATE=NEW; READY=0 and ERRORLEVEL=0 are written before
  // the archive answers.
  EXPECT_NE(f.find("\r\nMAKEMMOS=1\r\nDATE=SELECT\r\nREADY=0\r\nERRORLEVEL=0\r\n"), std::string::npos);
  EXPECT_EQ(media.m_BVS, "NAME3");
  ASSERT_EQ(media.m_results.size(), 2u);
  EXPECT_EQ(media.m_results[0].m_MMOID, "ID1");
  EXPECT_EQ(media.m_results[0].m_TEETH, "11 12");
  // Keys that a picture section lacks read as "-1".
  EXPECT_EQ(media.m_results[1].m_MMOID, "-1");
  EXPECT_EQ(media.m_results[1].m_XRAYVOLTAGE, "-1");
  EXPECT_EQ(media.m_results[1].m_COMMENT, "ohne Nummer");
  // The transfer file is removed after reading.
  EXPECT_TRUE(TempFiles().empty());

  // A copy keeps everything; an error answer or no MMOS empties the list.
  CVddsMedia copy = media;
  EXPECT_EQ(copy.m_results.size(), 2u);
  for (const char* errorLevel : {"0", "2"}) {
    m_launcher->answer = [errorLevel](const std::string& file) {
      (void)compat::profile::WriteString(file, "PATIENT", "ERRORLEVEL", errorLevel);
      (void)compat::profile::WriteString(file, "PATIENT", "READY", "1");
    };
    EXPECT_EQ(copy.TakePicture(false), 0);
    EXPECT_TRUE(copy.m_results.empty()) << errorLevel;
  }
  EXPECT_NE(m_launcher->transferBytes.back().find("\r\nDATE=NEW\r\n"), std::string::npos);
}

TEST_F(CVddsMediaTest, WithoutRegisteredCommandsNothingStarts) {
  CVddsMedia media;
  m_launcher->failStart = true;  // as the real launcher fails on the placeholder
  m_launcher->answer = [](const std::string&) {};
  // A start that fails gives -1.
  EXPECT_EQ(media.TakePicture(false), -1);
  media.ShowPicture(nullptr, "X");
  // Both the failed TakePicture and ShowPicture still tried a start.
  ASSERT_EQ(m_launcher->commandLines.size(), 2u);
  EXPECT_EQ(m_launcher->commandLines[0].rfind("NO_NAME", 0), 0u);  // the placeholder, as Windows would try it
  Ini("BVS_ARCHIV", "MMOVIEW", "C:\\Arch\\view.exe");
  m_launcher->failStart = false;
  media.ShowPicture("ignored", "PIC 7");
  // The first argument of ShowPicture does not appear; the command is MMOVIEW, a blank and the
  // picture id.
  EXPECT_EQ(m_launcher->commandLines.back(), "C:\\Arch\\view.exe PIC 7");
}

TEST_F(CVddsMediaTest, FillProgVectorReadsNameSlotsUpTo49) {
  Ini("BVS", "NAME1", "A");
  Ini("BVS", "NAME3", "B");
  Ini("BVS", "NAME50", "TOO_FAR");
  Ini("A", "NAME", "Prog A");
  std::vector<CVddsProgList> programs;
  // Only NAME1 to NAME49 are read, with gaps skipped, and each name comes from the key's own
  // section, or "NO_NAME" if missing.
  CVddsMedia().FillProgVector(programs);
  ASSERT_EQ(programs.size(), 2u);
  EXPECT_EQ(programs[0].m_Key, "A");
  EXPECT_EQ(programs[0].m_Name, "Prog A");
  EXPECT_EQ(programs[1].m_Key, "B");
  EXPECT_EQ(programs[1].m_Name, "NO_NAME");
}

}  // namespace
