// What CKeltoConnect does without a connect manager: its files, the sender
// look-up and the static members.
#include <gtest/gtest.h>

#include "compat/Registry.h"
#include "host/Paths.h"
#include "host/records/ZAdr.h"
#include "host/records/ZPools.h"
#include "moxfremd/KeltoConnect.h"
#include "testkit/PracticeDb.h"

namespace {

class KeltoConnectFilesTest : public testkit::PracticeDbRoot {
 protected:
  // Connector files live in the folder from GetMoxKeltoConnectPath(), and the name is appended to
  // it directly.
  std::filesystem::path Connector(const std::string& name) { return Native(GetMoxKeltoConnectPath() + name); }
  // This is the default roaming location that the first test checks; the next test moves it by
  // setting the AppData shell folder value.
  std::filesystem::path UserCopy() { return Native("C:\\Users\\Mox\\AppData\\Roaming\\connect\\connector.properties"); }
  // The parent folders are created first, so writing into a connector or profile folder that does
  // not exist yet still succeeds.
  void Write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    testkit::WriteFileBytes(file, text);
  }
};

TEST_F(KeltoConnectFilesTest, ConstructionPreparesTheConnectorFilesOnceAndKeepsTheUsersCopy) {
  Write(Connector("local.conf"), "stale");
  Write(Connector("connector.properties"), "server=a\n");
  { CKeltoConnect first; }
  EXPECT_FALSE(std::filesystem::exists(Connector("local.conf")));
  EXPECT_EQ(testkit::ReadFileBytes(Connector("server.conf")), "Mox");
  EXPECT_EQ(testkit::ReadFileBytes(UserCopy()), "server=a\n");

  Write(Connector("local.conf"), "stale");
  // Changed content here shows whether the second construction rewrites server.conf.
  Write(Connector("server.conf"), "edited by the connector");
  Write(Connector("connector.properties"), "server=b\n");
  Write(UserCopy(), "user=own\n");
  { CKeltoConnect second; }
  EXPECT_FALSE(std::filesystem::exists(Connector("local.conf")));
  EXPECT_EQ(testkit::ReadFileBytes(Connector("server.conf")), "edited by the connector");
  EXPECT_EQ(testkit::ReadFileBytes(UserCopy()), "user=own\n") << "an existing copy is never overwritten";
}

// The user's copy goes to "connect\connector.properties" under the AppData value of the Explorer
// Shell Folders key. For example, "D:\Profile\Eva" gives
// "D:\Profile\Eva\connect\connector.properties".
TEST_F(KeltoConnectFilesTest, TheUsersFolderFollowsTheShellFolderSetting) {
  ASSERT_TRUE(compat::RegWriteString(compat::HKEY_CURRENT_USER,
                                     "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "AppData",
                                     "D:\\Profile\\Eva")
                  .ok());
  Write(Connector("connector.properties"), "x");
  CKeltoConnect kc;
  EXPECT_EQ(testkit::ReadFileBytes(Native("D:\\Profile\\Eva\\connect\\connector.properties")), "x");
}

TEST_F(KeltoConnectFilesTest, StaticMembers) {
  // Only the lowercase single letters "m" and "f" map to a gender. Uppercase, combined, other or
  // empty input gives an empty string.
  for (auto [sex, gender] : {std::pair{"m", "MALE"}, {"f", "FEMALE"}, {"w", ""}, {"mf", ""}, {"", ""}, {"M", ""}})
    EXPECT_EQ(CKeltoConnect::SexToGender(sex), gender) << sex;
  EXPECT_EQ(CKeltoConnect::VantrixProductname(), "Kelto Mox Practice Suite");
  EXPECT_EQ(CKeltoConnect::VantrixProductversion(), "2.95.2");

  // The customer id starts empty. When it is set twice, the last value wins, and it is stored in
  // the parameter pool under "vntrxcuid" with index 0.
  EXPECT_EQ(CKeltoConnect::VantrixGetCustomerId(), "");
  ASSERT_TRUE(CKeltoConnect::VantrixSetCustomerId("CU1"));
  ASSERT_TRUE(CKeltoConnect::VantrixSetCustomerId("CU2"));
  EXPECT_EQ(CKeltoConnect::VantrixGetCustomerId(), "CU2");
  CZParPool pool;
  std::string stored;
  ASSERT_TRUE(pool.RestoreParam(0, "vntrxcuid", stored));
  EXPECT_EQ(stored, "CU2");
}

// The sender fails without an e-mail address. Once it has one, the Kelto id and user name are read
// from the pool keys "kltid" and "kltusr" followed by the address number; for example, 77 gives
// kltid77, which holds K123. The password stays empty and the gender goes through SexToGender.
TEST_F(KeltoConnectFilesTest, SenderFromAnAddress) {
  CZAdr adr;
  adr.m_AdrNr = "77";
  adr.m_Vorname = "Eva";
  adr.m_Name = "Zahn";
  adr.m_Titel = "Dr.";
  adr.m_Geschlecht = "f";
  adr.m_Beruf = "Zahnärztin";
  SKeltoSender sender;
  EXPECT_FALSE(CKeltoConnect::DoGetSender(adr, sender)) << "no e-mail address";
  adr.m_EMail = "eva@test";
  CZParPool pool;
  ASSERT_TRUE(pool.StoreParam(0, "kltid77", "K123"));
  ASSERT_TRUE(pool.StoreParam(0, "kltusr77", "eva"));
  ASSERT_TRUE(CKeltoConnect::DoGetSender(adr, sender));
  EXPECT_EQ(sender.m_EMail, "eva@test");
  EXPECT_EQ(sender.m_KeltoId, "K123");
  EXPECT_EQ(sender.m_UserName, "eva");
  EXPECT_EQ(sender.m_Password, "");
  EXPECT_EQ(sender.m_Gender, "FEMALE");
  EXPECT_EQ(sender.m_Title, "Dr.");
  EXPECT_EQ(sender.m_Profession, "Zahnärztin");
}

}  // namespace
