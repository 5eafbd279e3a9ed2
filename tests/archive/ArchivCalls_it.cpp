// CMoxArchiv in this process against the simulated archive program: the
// index fields it sends, the version rule, the polls and the filing dialog,
// checked through the program's call log.
#include <gtest/gtest.h>

#include <fstream>

#include "compat/Registry.h"
#include "host/HostServices.h"
#include "host/dialog/DialogDriver.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZAdr.h"
#include "host/records/ZPat.h"
#include "host/records/ZPools.h"
#include "moxfremd/MoxArchiv.h"
#include "testkit/CliRun.h"
#include "testkit/RecordingHost.h"
#include "testkit/TestRoot.h"

namespace {

namespace fs = std::filesystem;

class ArchivCallsTest : public testkit::TestRoot {
 protected:
  void SetUp() override {
    TestRoot::SetUp();
    auto init = testkit::RunCli(Root(), "init --demo");
    ASSERT_EQ(init.rc, 0) << init.err;
    std::ofstream(Root() / "drive_c/Mox/Workstation.ini", std::ios::app) << "[Workstation]\r\nArchivPollMs=10\r\n";
    auto st = host::OpenPracticeDatabase();
    ASSERT_TRUE(st.ok()) << st.error().message;
    ASSERT_EQ(m_pat.GetByPatNr("1001"), kKtOk);
  }
  void TearDown() override {
    host::ClosePracticeDatabase();
    TestRoot::TearDown();
  }
  fs::path Folder() const { return Native("C:\\Programme\\Kelto\\Arvelon"); }
  std::vector<std::string> Calls() const {
    std::ifstream in(Folder() / "calls.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  bool Called(const std::string& line) const {
    auto c = Calls();
    return std::find(c.begin(), c.end(), line) != c.end();
  }
  void SetGender(const std::string& g) {
    CZAdr adr;
    adr.ClearAll();
    adr.m_AdrNr = m_pat.m_AdrNr;
    ASSERT_EQ(adr.GetByK1(), kKtOk);
    adr.m_Geschlecht = g;
    ASSERT_EQ(adr.Rewrite(), kKtOk);
  }

  testkit::RecordingHost m_host;
  CZPat m_pat;
};

TEST_F(ArchivCallsTest, LogonMasterDataAndGender) {
  CZParPool pool;
  ASSERT_TRUE(pool.StoreParam(0, "wstarcl001", "1 "));  // a 1 and a blank: local mode
  SetGender("M");
  {
    CMoxArchiv archiv(nullptr, false, true);
    ASSERT_TRUE(archiv.IsLoggedOn()) << archiv.Interface().LastError();
    EXPECT_FALSE(archiv.Interface().IsClient());
    ASSERT_TRUE(archiv.TransferMasterData(m_pat));
  }
  auto calls = Calls();
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 4),
            (std::vector<std::string>{"2", "3||", "8|1", "27|0"}));
  EXPECT_TRUE(Called("5|3|51001"));
  EXPECT_TRUE(Called("5|13|N"));
  EXPECT_TRUE(Called("75"));
  for (const auto& c : calls) EXPECT_NE(c.rfind("5|50|", 0), 0u) << c;  // "M" is no gender the suite maps
  EXPECT_FALSE(Called("70|True"));

  fs::remove(Folder() / "calls.log");
  SetGender("f");
  CMoxArchiv again(nullptr, false, true);
  ASSERT_TRUE(again.TransferMasterData(m_pat));
  EXPECT_TRUE(Called("5|50|W"));
}

TEST_F(ArchivCallsTest, TheDocumentIsShownByTheMethodOfTheProductVersion) {
  CMoxArchiv archiv(nullptr, false, true);
  std::vector<SAblageDocument> docs{{(Root() / "x.pdf").string(), "Brief", {}, {}}};
  testkit::WriteFileBytes(Root() / "x.pdf", "%PDF");
  std::vector<std::string> filed;
  ASSERT_TRUE(archiv.AblageDocument(nullptr, "1001", docs, "Briefe", 13, true, &filed));
  ASSERT_EQ(filed.size(), 1u);
  EXPECT_TRUE(Called("5|11|6"));
  EXPECT_TRUE(Called("35|1"));
  for (const auto& [version, call] : {std::pair<std::string, std::string>{"5.10.0", "86|1|1001|1|51001"}, {"5.1", "4|1|1001|1"}}) {
    ASSERT_TRUE(compat::RegWriteString(compat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Kt\\PACS", "ProductVersion", version));
    EXPECT_TRUE(archiv.LstRecherche("1001", "1", m_pat, "x")) << version;
    EXPECT_TRUE(Called(call)) << version;
  }
}

TEST_F(ArchivCallsTest, SelectionIsPolledUntilTheArchiveIsDone) {
  std::string ini = testkit::ReadFileBytes(Folder() / "arvelon.ini");
  ini.replace(ini.find("SelectionPolls=1"), 16, "SelectionPolls=3");
  testkit::WriteFileBytes(Folder() / "arvelon.ini", ini);
  CMoxArchiv archiv(nullptr, false, true);
  std::vector<SAblageDocument> docs{{(Root() / "x.pdf").string(), "Brief", {}, {}}};
  testkit::WriteFileBytes(Root() / "x.pdf", "%PDF");
  ASSERT_TRUE(archiv.AblageDocument(nullptr, "1001", docs, "Briefe", 13, true));
  fs::remove(Folder() / "calls.log");
  std::vector<CBVSData> found;
  ASSERT_TRUE(archiv.SuchArchiv(m_pat, found));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].m_Referenz, "1/1001/1");
  EXPECT_EQ(found[0].m_Ordner, "Briefe");
  auto calls = Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "23|0"), 4);
}

TEST_F(ArchivCallsTest, TheFilingDialogOffersFoldersAndTypesAndInsistsOnAType) {
  CMoxArchiv archiv(nullptr, false, true);
  std::vector<SAblageDocument> docs{{(Root() / "x.jpg").string(), "Foto", {}, {}}};
  testkit::WriteFileBytes(Root() / "x.jpg", "jpg");
  ASSERT_TRUE(archiv.AblageDocument(nullptr, "1001", docs, "Fotos", 7, true));

  auto driver = std::make_shared<host::CScriptedDialogDriver>();
  int fotoRow = -1;
  driver->Call([&](CWPFMoxDialog& d) {
    auto& dlg = static_cast<CdiaLogDocType&>(d);
    EXPECT_EQ(dlg.Folders().GetCount(), 1);
    EXPECT_EQ(dlg.Folders().GetLBText(0), "Fotos");
    EXPECT_EQ(dlg.Types().GetRowCount(), 31);
    EXPECT_EQ(dlg.Types().GetSelectedRow(), -1);
    for (int r = 0; r < dlg.Types().GetRowCount(); ++r)
      if (dlg.Types().GetCell(r, 1) == "Foto") fotoRow = r;
    dlg.Types().SetSelectedRow(-1);
  });
  driver->Press("OnSaveAndExit");  // no type: the dialog stays open
  driver->Call([&](CWPFMoxDialog& d) { static_cast<CdiaLogDocType&>(d).Types().SetSelectedRow(fotoRow); });
  driver->Set("KTLCOMBO_FOLDER", "Neu").Press("OnDblClick");
  host::CurrentHost().dialogs = driver;
  std::vector<std::string> filed;
  ASSERT_TRUE(archiv.AblageDocument(nullptr, "1001", docs, "", -1, false, &filed));
  EXPECT_TRUE(driver->Errors().empty());
  EXPECT_EQ(m_host.Lines(), (std::vector<std::string>{"Halt|Dokumententyp|Bitte einen Dokumententyp ausw\xE4hlen."}));
  EXPECT_TRUE(Called("5|80|Neu"));
  EXPECT_TRUE(Called("5|12|Foto"));
}

}  // namespace
