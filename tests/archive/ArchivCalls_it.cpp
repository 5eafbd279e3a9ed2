// CMoxArchiv in this process against the simulated archive program: the
// index fields it sends, the version rule, the polls and the filing dialog,
// checked through the program's call log.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "compat/Registry.h"
#include "host/HostServices.h"
#include "host/Paths.h"
#include "host/Trace.h"
#include "host/dialog/DialogDriver.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZAdr.h"
#include "host/records/ZArchiv.h"
#include "host/records/ZPat.h"
#include "host/records/ZPools.h"
#include "host/records/ZPraxis.h"
#include "host/records/ZVDesc.h"
#include "moxfremd/MoxArchiv.h"
#include "testkit/CliRun.h"
#include "testkit/RecordingHost.h"
#include "testkit/TestRoot.h"
#include "archive/ArchivSimRoot.h"

namespace {

namespace fs = std::filesystem;

// Shares the simulated archive, the practice patient m_pat and the call-log helpers of
// ArchivSimRoot.
class ArchivCallsTest : public archivtest::ArchivSimRoot {};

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
  // The first four calls must come in exactly this order; later calls are only checked for
  // presence.
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 4),
            (std::vector<std::string>{"2", "3||", "8|1", "27|0"}));
  EXPECT_TRUE(Called("5|3|51001"));
  EXPECT_TRUE(Called("5|13|N"));
  EXPECT_TRUE(Called("75"));
  for (const auto& c : calls) EXPECT_NE(c.rfind("5|50|", 0), 0u) << c;  // "M" is no gender the suite maps
  EXPECT_FALSE(Called("70|True"));

  // Clears the call log so the next checks see only the calls of the second session.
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
  // Filing first gives the archive document 1001 that LstRecherche then shows.
  ASSERT_TRUE(archiv.AblageDocument(nullptr, "1001", docs, "Briefe", 13, true));
  ASSERT_EQ(Entries().size(), 1u);
  EXPECT_TRUE(Called("5|11|6"));
  EXPECT_TRUE(Called("35|1"));
  // The registered product version picks the call: "5.10.0" expects "86|1|1001|1|51001", "5.1"
  // expects "4|1|1001|1".
  for (const auto& [version, call] : {std::pair<std::string, std::string>{"5.10.0", "86|1|1001|1|51001"}, {"5.1", "4|1|1001|1"}}) {
    ASSERT_TRUE(compat::RegWriteString(compat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Kt\\PACS", "ProductVersion", version));
    EXPECT_TRUE(archiv.LstRecherche("1001", "1", m_pat, "x")) << version;
    EXPECT_TRUE(Called(call)) << version;
  }
}

// One file name is built per page the archive names: a count beyond the
// bound is refused before anything is fetched.
TEST_F(ArchivCallsTest, BitmapPagesAreFetchedUpToTheBound) {
  {
    CMoxArchiv archiv(nullptr, false, true);
    std::vector<SAblageDocument> docs{{(Root() / "x.pdf").string(), "Brief", {}, {}}};
    testkit::WriteFileBytes(Root() / "x.pdf", "%PDF");
    // Filing x.pdf gives the archive a document to load pages from.
    ASSERT_TRUE(archiv.AblageDocument(nullptr, "1001", docs, "Briefe", 13, true));
  }
  struct Case {
    int pages;
    size_t files;  // fetched; 0: refused
  };
  for (const Case c : {Case{3, 3}, Case{CMoxArchiv::kMaxExportPages + 1, 0}}) {
    SimSettings("Pages=" + std::to_string(c.pages) + "\r\n");
    CMoxArchiv archiv(nullptr, false, true);
    const std::string base = (Root() / ("seiten" + std::to_string(c.pages))).string();
    std::vector<std::string> files;
    // LoadDocument succeeds only when pages are fetched; the count above the bound returns false
    // with an empty list.
    EXPECT_EQ(archiv.LoadDocument("1001", "1", base, false, files), c.files > 0) << c.pages;
    EXPECT_EQ(files.size(), c.files) << c.pages;
    // Page files are named from the base plus a two-digit page number, the first being "00.bmp";
    // the refused case writes none.
    EXPECT_EQ(fs::exists(base + "00.bmp"), c.files > 0) << c.pages;
  }
  // Only the refused load produces a host message; the filing and the three-page fetch add none.
  EXPECT_EQ(m_host.Lines(), std::vector<std::string>{"HaltE|Mox-Archiv|Fehler beim Laden des Archivdokuments!"});
}

TEST_F(ArchivCallsTest, SelectionIsPolledUntilTheArchiveIsDone) {
  std::string ini = testkit::ReadFileBytes(Folder() / "arvelon.ini");
  // 16 is the length of "SelectionPolls=1"; if the ini lacks that text, find returns npos and
  // replace throws std::out_of_range.
  ini.replace(ini.find("SelectionPolls=1"), 16, "SelectionPolls=3");
  testkit::WriteFileBytes(Folder() / "arvelon.ini", ini);
  CMoxArchiv archiv(nullptr, false, true);
  std::vector<SAblageDocument> docs{{(Root() / "x.pdf").string(), "Brief", {}, {}}};
  testkit::WriteFileBytes(Root() / "x.pdf", "%PDF");
  ASSERT_TRUE(archiv.AblageDocument(nullptr, "1001", docs, "Briefe", 13, true));
  // Clears the log so the count below covers only SuchArchiv's calls.
  fs::remove(Folder() / "calls.log");
  std::vector<CBVSData> found;
  ASSERT_TRUE(archiv.SuchArchiv(m_pat, found));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].m_Referenz, "1/1001/1");
  EXPECT_EQ(found[0].m_Ordner, "Briefe");
  auto calls = Calls();
  // With SelectionPolls=3 the log must hold exactly four "23|0" calls.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "23|0"), 4);
}

TEST_F(ArchivCallsTest, TheFilingDialogOffersFoldersAndTypesAndInsistsOnAType) {
  CMoxArchiv archiv(nullptr, false, true);
  std::vector<SAblageDocument> docs{{(Root() / "x.jpg").string(), "Foto", {}, {}}};
  testkit::WriteFileBytes(Root() / "x.jpg", "jpg");
  ASSERT_TRUE(archiv.AblageDocument(nullptr, "1001", docs, "Fotos", 7, true));

  // The scripted steps run in order against the filing dialog that the second AblageDocument call
  // opens.
  auto driver = std::make_shared<host::CScriptedDialogDriver>();
  int fotoRow = -1;
  driver->Call([&](CWPFMoxDialog& d) {
    auto& dlg = static_cast<CdiaLogDocType&>(d);
    EXPECT_EQ(dlg.Folders().GetCount(), 1);
    EXPECT_EQ(dlg.Folders().GetLBText(0), "Fotos");
    EXPECT_EQ(dlg.Types().GetRowCount(), 31);
    // No document type is preselected; the row is looked up by its text in column 1.
    EXPECT_EQ(dlg.Types().GetSelectedRow(), -1);
    for (int r = 0; r < dlg.Types().GetRowCount(); ++r)
      if (dlg.Types().GetCell(r, 1) == "Foto") fotoRow = r;
    // Clearing the selection makes the first save attempt fail and keeps the dialog open.
    dlg.Types().SetSelectedRow(-1);
  });
  driver->Press("OnSaveAndExit");  // no type: the dialog stays open
  driver->Call([&](CWPFMoxDialog& d) { static_cast<CdiaLogDocType&>(d).Types().SetSelectedRow(fotoRow); });
  // Types a new folder name and confirms with a double click, which must save with the chosen
  // folder and type.
  driver->Set("KTLCOMBO_FOLDER", "Neu").Press("OnDblClick");
  host::CurrentHost().dialogs = driver;
  ASSERT_TRUE(archiv.AblageDocument(nullptr, "1001", docs, "", -1, false));
  EXPECT_TRUE(driver->Errors().empty());
  // The refused save shows exactly one host message, asking for a document type.
  EXPECT_EQ(m_host.Lines(), (std::vector<std::string>{"Halt|Dokumententyp|Bitte einen Dokumententyp ausw\xE4hlen."}));
  EXPECT_TRUE(Called("5|80|Neu"));
  EXPECT_TRUE(Called("5|12|Foto"));
}

// Capture through VDDS-media: the picture the imaging program reports is
// written as the patient's archive entry and, when the archive names it
// ("archive id/document/page"), offered no more in the integration file.
TEST_F(ArchivCallsTest, PicturesTakenThroughVddsMediaBecomeEntriesAndLeaveTheIntegrationFile) {
  ArchiveFilesItself(2);  // documents 1001 and 1002 wait in the integration file
  ASSERT_EQ(IntegrationDocuments(), (std::vector<std::string>{"1001", "1002"}));
  // Turns on tracing so the moxfremd.log step checks below have entries; it is reset at the end of
  // the test.
  SetKtTraceLevel(3);
  CZVDesc privat;
  privat.m_Privat = "1";
  privat.m_PKVKASNAME = "Debeka";
  privat.m_PKVKASNR = "168141347";
  privat.m_VersNr = "P-77";
  CZMandant owner;
  // The leading blanks are dropped when sent: the log must show "PRXNR=4711".
  owner.m_PraxisId = "  4711";
  struct Case {
    std::string answer;
    size_t entries;  // archive entries of the patient afterwards
    std::vector<std::string> waiting;
  };
  // The cases build on each other: no entries are removed between them, so the counts rise from 0
  // to 2.
  const Case cases[] = {
      {"ErrorLevel=3\r\nMmoIds=00001/1001/1\r\n", 0, {"1001", "1002"}},  // an error answer brings nothing
      {"ErrorLevel=0\r\nMmoIds=\r\n", 1, {"1001", "1002"}},              // "SIM-1001-1": not the archive's
      {"ErrorLevel=0\r\nMmoIds=00001/1001/1\r\n", 2, {"1002"}},
  };
  for (const auto& c : cases) {
    testkit::WriteFileBytes(Native("C:\\Programme\\VddsSim\\vddsmedia.ini"),
                            "[Answer]\r\nDelayMs=20\r\nPictures=1\r\n" + c.answer);
    CMoxArchiv archiv(nullptr, true, true);
    ASSERT_TRUE(archiv.MMNeuaufnahme(m_pat, &privat, &owner)) << c.answer;
    EXPECT_EQ(Entries().size(), c.entries) << c.answer;
    EXPECT_EQ(IntegrationDocuments(), c.waiting) << c.answer;
    // The list holds the run's picture only when this run wrote an entry.
    EXPECT_EQ(archiv.MMOIVector(true).size(), c.entries == 0 ? 0u : 1u) << c.answer;
  }
  auto entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].m_Referenz, "00001/1001/1");
  // The archive reference "00001/1001/1" in twenty characters: document 1001 and page 1, each
  // right-aligned in ten.
  EXPECT_EQ(entries[1].m_Referenz20, "      1001         1");
  EXPECT_EQ(entries[1].m_Text1, "Simulierte Aufnahme 1");
  EXPECT_EQ(entries[1].m_Datum, "20240102");
  std::string log = VddsLog();
  for (const char* sent : {"  BVS=BVS_ARCHIV", "  PATID=1001", "  PRXNR=4711", "  INSURANCESTATUS=P", "  INSURANCE=Debeka",
                           "  INSURANCENUMBER=168141347", "  POLICYNUMBER=P-77", "  MAKEMMOS=1", "  DATE=NEW"})
    EXPECT_NE(log.find(sent), std::string::npos) << sent << "\n" << log;
  std::string trace = testkit::ReadFileBytes(Native(GetMoxLogPath() + "moxfremd.log"));
  size_t pos = 0;
  for (const char* step : {"CdiaLst::MMNeuaufnahme 1:", "CdiaLst::MMNeuaufnahme 2:", "CdiaLst::MMNeuaufnahme 3 [0]:",
                           "CdiaLst::MMNeuaufnahme 7 [0]:", "CdiaLst::MMNeuaufnahme 8:"}) {
    // Each step is searched from the previous step's position, so the trace must hold them in this
    // order.
    pos = trace.find(step, pos);
    EXPECT_NE(pos, std::string::npos) << step;
  }
  // Restores the level so the trace setting does not carry over to other tests.
  SetKtTraceLevel(-1);
}

TEST_F(ArchivCallsTest, WithoutVddsMediaTheCaptureDoesNothing) {
  CMoxArchiv archiv(nullptr, false, true);
  // With the second constructor argument false the capture and show calls return false and write
  // nothing, and the VDDS log records no call.
  EXPECT_FALSE(archiv.MMNeuaufnahme(m_pat));
  EXPECT_FALSE(archiv.MMShowAll());
  EXPECT_TRUE(archiv.MMOIVector(true).empty());
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(VddsLog().find("call:"), std::string::npos);
}

TEST_F(ArchivCallsTest, ShowAllOpensTheImagingProgramOnThePatientWithoutAskingForPictures) {
  CMoxArchiv archiv(nullptr, true, true);
  ASSERT_TRUE(archiv.MMSetzeDaten(m_pat, nullptr, nullptr, ""));
  ASSERT_TRUE(archiv.MMShowAll());
  // The imaging program's answer is waited for by polling its log every 50 ms for up to 20
  // seconds.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (VddsLog().find("answer:") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::string log = VddsLog();
  EXPECT_NE(log.find("call: /archiv"), std::string::npos) << log;
  EXPECT_NE(log.find("  PATID=1001"), std::string::npos) << log;
  EXPECT_NE(log.find("  MAKEMMOS="), std::string::npos) << log;
  // MAKEMMOS is sent, but not as 1, so no pictures are asked for, as the "pictures=0" answer
  // confirms.
  EXPECT_EQ(log.find("  MAKEMMOS=1"), std::string::npos) << log;
  EXPECT_NE(log.find("pictures=0"), std::string::npos) << log;
}

}  // namespace
