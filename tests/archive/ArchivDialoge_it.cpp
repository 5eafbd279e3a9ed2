// The import dialog (documents that arrived in the archive or through its
// DICOM interface become the patient's archive entries) and the search
// dialog (preview and fetching), on the simulated archive.
#include <gtest/gtest.h>

#include "archive/ArchivSimRoot.h"
#include "compat/PathMap.h"
#include "host/KtDate.h"
#include "host/dialog/DialogDriver.h"
#include "moxfremd/diaAsyncArchiv.h"
#include "moxfremd/diaSuchArchiv.h"
#include "support/Bitmap.h"

namespace {

using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

class ArchivDialogeTest : public archivtest::ArchivSimRoot {
 protected:
  fs::path XmlFile() const { return Native("C:\\Programme\\Kelto\\Arvelon\\Integration\\KTTREFFE.XML"); }
  fs::path DicomFile() const { return Native("C:\\Programme\\Kelto\\Arvelon\\Integration\\DICOM1.XML"); }
  // The script's actions drive the next dialog.
  std::shared_ptr<host::CScriptedDialogDriver> Script() {
    auto driver = std::make_shared<host::CScriptedDialogDriver>();
    host::CurrentHost().dialogs = driver;
    return driver;
  }
  struct Import {
    compat::INT_PTR result;
    Lines results;  // "kind|reference|entry|label"
    bool saved;
  };
  Import RunImport(const std::vector<int>& ticks, bool dicom = false,
                   const std::function<void(CWPFMoxDialog&)>& beforeOk = {}) {
    auto driver = Script();
    for (int row : ticks) driver->Tick("KTLLISTBOXX1", row);
    if (beforeOk) driver->Call(beforeOk);
    CdiaAsyncArchiv dialog(nullptr, "1001", "51001", dicom);
    Import out{dialog.DoModal(), {}, dialog.IntegrationFileSaved()};
    EXPECT_TRUE(driver->Errors().empty()) << driver->Errors().front();
    for (const auto& r : dialog.Ergebnisse())
      out.results.push_back(std::to_string(r.m_Art) + "|" + r.m_Referenz + "|" + r.m_LfdNr + "|" + r.m_Kurzinfo);
    return out;
  }
  std::string Today() const { return Db2Date(GetKtDate()); }
};

TEST_F(ArchivDialogeTest, TheImportClosesItselfWhenThereIsNothingToTakeOver) {
  const std::string other =
      "<?xml version=\"1.0\"?><archive><patient><masterData><patientData><patientID>99999</patientID></patientData>"
      "</masterData><folder><folderName>F</folderName><document><archiveID>1</archiveID><documentID>7</documentID>"
      "<pageNo>1</pageNo></document></folder></patient></archive>";
  struct Case {
    const char* name;
    bool dicom;
    std::string content;
    std::string message;
  };
  const Case cases[] = {
      {"documents of another patient only", false, other, "Halt|Mox-Archiv|Keine neuen Archivdokumente vorhanden!"},
      {"DICOM images of another patient only", true, other, "Halt|Mox-Archiv|Keine neuen DICOM-Dokumente vorhanden!"},
      {"an empty file", false, "<archive/>", "Halt|Mox-Archiv|Keine neuen Archivdokumente vorhanden!"},
      {"no XML", false, "<archive><patient>", "HaltE|Mox-Archiv|Fehler beim Laden der Integrationsdatei:\n"},
  };
  for (const auto& c : cases) {
    testkit::WriteFileBytes(c.dicom ? DicomFile() : XmlFile(), c.content);
    size_t before = m_host.Lines().size();
    CdiaAsyncArchiv dialog(nullptr, "1001", "51001", c.dicom);
    EXPECT_EQ(dialog.DoModal(), 2) << c.name;
    EXPECT_EQ(dialog.GetWindowText(), c.dicom ? "DICOM Import" : "KELTO ARVELON Import") << c.name;
    ASSERT_EQ(m_host.Lines().size(), before + 1) << c.name;
    EXPECT_EQ(m_host.Lines().back().rfind(c.message, 0), 0u) << c.name << ": " << m_host.Lines().back();
    EXPECT_EQ(testkit::ReadFileBytes(c.dicom ? DicomFile() : XmlFile()), c.content) << c.name;
  }
  // Without the archive (another process holds it) the dialog closes at once.
  CMoxArchiv holder(nullptr, false, true);
  ASSERT_TRUE(holder.IsLoggedOn());
  size_t before = m_host.Lines().size();
  CdiaAsyncArchiv dialog(nullptr, "1001", "51001", false);
  EXPECT_EQ(dialog.DoModal(), 2);
  EXPECT_EQ(m_host.Lines().size(), before);
}

// A document the practice has already is reported and not stored again, the
// other checked ones are stored, and only those two leave the file: the
// unchecked one stays exactly as the archive wrote it.
TEST_F(ArchivDialogeTest, TheImportStoresTheCheckedDocumentsOnceAndKeepsTheRestOfTheFile) {
  ArchiveFilesItself(3);  // 1001, 1002, 1003
  ASSERT_EQ(RunImport({1}).results, Lines{"0|1/1002/1|   1|scan.jpg"});
  const std::string before = testkit::ReadFileBytes(XmlFile());
  ASSERT_EQ(IntegrationDocuments(), (Lines{"1001", "1003"}));
  std::string sim = testkit::PluginPath("moxfremd-archive").string();
  ASSERT_EQ(std::system(("'" + sim + "' --root '" + Root().string() + "' --report 1/1002/1").c_str()), 0);
  ASSERT_EQ(IntegrationDocuments(), (Lines{"1001", "1003", "1002"}));
  size_t shown = m_host.Lines().size();

  auto import = RunImport({0, 2});  // rows: 1001, 1003, 1002
  EXPECT_EQ(import.result, 1);
  EXPECT_TRUE(import.saved);
  EXPECT_EQ(import.results, (Lines{"0|1/1001/1|   2|scan.jpg", "1|1/1002/1|   1|scan.jpg"}));
  const Lines boxes = m_host.Lines();
  EXPECT_EQ(Lines(boxes.begin() + static_cast<long>(shown), boxes.end()),
            Lines{"Halt|Mox-Archiv|Das Dokument f\xFCr Patient Nr. 1001 vom " + Today() +
                  ", Kurzinfo 'scan.jpg', ist bereits in Mox gespeichert!"});
  auto entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].m_LfdNr, "   2");
  EXPECT_EQ(entries[1].m_ArchivId, "    1");
  EXPECT_EQ(entries[1].m_Referenz20, "00000010010000000001");
  EXPECT_EQ(entries[1].m_Referenz, "1/1001/1");
  EXPECT_EQ(entries[1].m_Beschreibung, "scan.jpg");
  EXPECT_EQ(entries[1].m_Text2, "Eingang");
  EXPECT_EQ(IntegrationDocuments(), Lines{"1003"});
  // The untouched patient element is kept byte for byte.
  const std::string after = testkit::ReadFileBytes(XmlFile());
  size_t from = before.find("<documentID>1003</documentID>");
  size_t start = before.rfind("<patient>", from), end = before.find("</patient>", from);
  ASSERT_NE(after.find(before.substr(start, end - start)), std::string::npos) << after;
}

// The archive may report new documents while the dialog is open: saving
// works on the file as it is then, so they are not lost.
TEST_F(ArchivDialogeTest, DocumentsReportedWhileTheDialogIsOpenStayInTheFile) {
  ArchiveFilesItself(1);
  auto import = RunImport({0}, false, [&](CWPFMoxDialog&) { ArchiveFilesItself(1); });
  EXPECT_EQ(import.results, Lines{"0|1/1001/1|   1|scan.jpg"});
  EXPECT_EQ(IntegrationDocuments(), Lines{"1002"});
}

TEST_F(ArchivDialogeTest, ADocumentThatCannotBeStoredStaysInTheFile) {
  ArchiveFilesItself(2);
  ASSERT_TRUE(dbDatabase.Connection()
                  ->ExecScript("CREATE TRIGGER refuse BEFORE INSERT ON archiv WHEN NEW.Referenz = '1/1001/1' "
                               "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;")
                  .ok());
  auto import = RunImport({0, 1});
  EXPECT_EQ(import.result, 1);
  EXPECT_EQ(import.results, (Lines{"2|1/1001/1||scan.jpg", "0|1/1002/1|   1|scan.jpg"}));
  EXPECT_EQ(m_host.Lines(), Lines{"HaltE|Mox-Archiv|Fehler beim Speichern des Dokuments f\xFCr Patient Nr. 1001 vom " +
                                  Today() + ", Kurzinfo 'scan.jpg'!"});
  EXPECT_EQ(IntegrationDocuments(), Lines{"1001"});
}

// The entries are written before the file is saved. When saving fails, the
// entries stay and the documents stay in the file: the next import reports
// them as stored and removes them, so nothing is lost or stored twice.
TEST_F(ArchivDialogeTest, AFailedSaveOfTheFileIsReportedAndTheNextImportFinishesIt) {
  ArchiveFilesItself(1);
  const std::string original = testkit::ReadFileBytes(XmlFile());
  auto import = RunImport({0}, false, [&](CWPFMoxDialog&) { testkit::WriteFileBytes(XmlFile(), "kaputt"); });
  EXPECT_EQ(import.result, 1);
  EXPECT_FALSE(import.saved);
  ASSERT_EQ(m_host.Lines().size(), 1u);
  EXPECT_EQ(m_host.Lines()[0].rfind("HaltE|Mox-Archiv|Fehler beim Speichern der Integrationsdatei:\n", 0), 0u)
      << m_host.Lines()[0];
  EXPECT_EQ(Entries().size(), 1u);
  testkit::WriteFileBytes(XmlFile(), original);

  import = RunImport({0});
  EXPECT_TRUE(import.saved);
  EXPECT_EQ(import.results, Lines{"1|1/1001/1|   1|scan.jpg"});
  EXPECT_EQ(Entries().size(), 1u);
  EXPECT_TRUE(IntegrationDocuments().empty());
}

TEST_F(ArchivDialogeTest, NothingCheckedKeepsTheImportOpen) {
  ArchiveFilesItself(1);
  auto driver = Script();
  driver->Press("OnSaveAndExit");
  driver->Call([](CWPFMoxDialog& d) {
    auto& dlg = static_cast<CdiaAsyncArchiv&>(d);
    EXPECT_TRUE(dlg.IsRunning());
    // The first row is selected and its details shown.
    EXPECT_EQ(dlg.Documents().GetSelectedRow(), 0);
    EXPECT_EQ(dlg.DocumentDetails().GetCell(1, 1), "1001");
    EXPECT_EQ(dlg.PatientDetails().GetCell(0, 1), "51001");
    dlg.EndDialog(compat::IDCANCEL);
  });
  CdiaAsyncArchiv dialog(nullptr, "1001", "51001", false);
  EXPECT_EQ(dialog.DoModal(), compat::IDCANCEL);
  EXPECT_EQ(m_host.Lines(), Lines{"Halt|Mox-Archiv|Keine Dokumente ausgew\xE4hlt."});
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(IntegrationDocuments(), Lines{"1001"});
}

// What arrives through the DICOM interface lands where the archive program
// says (methods 71 and 72): the listing and the import both find it.
TEST_F(ArchivDialogeTest, ADicomImageIsListedAndImportedFromTheFileTheArchiveNames) {
  testkit::WriteFileBytes(Root() / "roe.dcm", "DICM");
  std::string sim = testkit::PluginPath("moxfremd-archive").string();
  ASSERT_EQ(std::system(("'" + sim + "' --root '" + Root().string() + "' --add-document 51001 '" +
                         (Root() / "roe.dcm").string() + "' --dicom >/dev/null")
                            .c_str()),
            0);
  {
    CMoxArchiv local(nullptr, false, true, true), client(nullptr, false, true, true);
    ASSERT_TRUE(local.Interface().DoCreateDispatchMode(0));
    ASSERT_TRUE(client.Interface().DoCreateDispatchMode(1));
    EXPECT_EQ(compat::MapPath(local.GetDICOMIntegrationFile(true)), DicomFile());
    EXPECT_EQ(local.GetDICOMIntegrationFile(true), client.GetDICOMIntegrationFile(true));
    std::vector<long> ids;
    EXPECT_TRUE(local.GetPats(true, ids));
    EXPECT_EQ(ids, std::vector<long>{std::atol(m_pat.m_PId.c_str())});
  }
  auto import = RunImport({0}, true);
  EXPECT_EQ(import.results, Lines{"0|1/1001/1|   1|roe.dcm"});
  ASSERT_EQ(Entries().size(), 1u);
  EXPECT_EQ(Entries()[0].m_TypNr, "31");
  EXPECT_FALSE(fs::exists(XmlFile()) && !IntegrationDocuments().empty());
  EXPECT_EQ(testkit::ReadFileBytes(DicomFile()).find("1001"), std::string::npos);
}

class ArchivSucheTest : public ArchivDialogeTest {
 protected:
  // Files the documents as archive entries of patient 1001 (and releases the archive).
  void File(const std::vector<fs::path>& files) {
    CMoxArchiv archiv(nullptr, false, true);
    std::vector<SAblageDocument> docs;
    for (const auto& f : files) docs.push_back({f.string(), f.filename().string(), {}, {}});
    ASSERT_TRUE(archiv.AblageDocument(nullptr, "1001", docs, "Briefe", 13, true)) << archiv.LastError();
  }
};

// A 4 x 3 bitmap of one colour: its preview fills 160 x 120 in that colour.
std::string ColourBitmap(unsigned char r, unsigned char g, unsigned char b) {
  std::string bmp = {'B', 'M', 90, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0, 1, 0, 24, 0};
  bmp.append(24, '\0');
  for (int i = 0; i < 12; ++i) bmp += {static_cast<char>(b), static_cast<char>(g), static_cast<char>(r)};
  return bmp;
}

TEST_F(ArchivSucheTest, TheSelectedEntryIsPreviewedAndTheCheckedOnesAreFetchedAsTheArchiveHoldsThem) {
  const std::string letter = "Sehr geehrte Frau M\xFCller,\r\nanbei der Befund.\r\n", picture = ColourBitmap(200, 10, 30);
  testkit::WriteFileBytes(Root() / "brief.txt", letter);
  testkit::WriteFileBytes(Root() / "rot.bmp", picture);
  File({Root() / "brief.txt", Root() / "rot.bmp"});
  const fs::path png = Root() / "vorschau.png", out = Root() / "abgeholt";
  ASSERT_EQ(testkit::ReadFileBytes(png), "");

  auto driver = Script();
  driver->Select("KTLLISTBOXX1", 1);
  driver->Call([&](CWPFMoxDialog& d) {
    auto& dlg = static_cast<CdiaSuchArchiv&>(d);
    EXPECT_EQ(dlg.Entries().GetRowCount(), 2);
    EXPECT_EQ(dlg.Entries().GetCell(1, 4), "   2");
    EXPECT_EQ(dlg.Entries().GetCell(1, 1), "0|IDB_DRUCK16|moxbitmap");
    ASSERT_TRUE(dlg.Bild().IsWindowVisible());
  });
  auto save = host::ParseDialogScript("save STATIC_BILD " + png.string() + "\ntick KTLLISTBOXX1 0\ntick KTLLISTBOXX1 1\n");
  ASSERT_TRUE(save.ok());
  for (auto& a : *save) {
    if (a.kind == host::DialogAction::Kind::Save) driver->Call([a](CWPFMoxDialog& d) {
      EXPECT_TRUE(host::ApplyDialogAction(d, a).ok());
    });
    else driver->Tick(a.name, a.row);
  }
  CdiaSuchArchiv dialog("1001", nullptr);
  dialog.SetZielordner(out.string());
  EXPECT_EQ(dialog.DoModal(), 1);
  EXPECT_TRUE(driver->Errors().empty());
  EXPECT_TRUE(m_host.Lines().empty()) << m_host.Lines().front();

  auto decoded = support::DecodePng(testkit::ReadFileBytes(png));
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  EXPECT_EQ(decoded->width, 160);
  EXPECT_EQ(decoded->height, 120);
  for (auto [x, y] : {std::pair{0, 0}, {159, 119}, {80, 60}}) {
    const auto* p = decoded->Pixel(x, y);
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{200, 10, 30})) << x << "," << y;
  }
  ASSERT_EQ(dialog.Dateien().size(), 2u);
  EXPECT_EQ(testkit::ReadFileBytes(compat::MapPath(dialog.Dateien()[0])), letter);
  EXPECT_EQ(testkit::ReadFileBytes(compat::MapPath(dialog.Dateien()[1])), picture);
}

TEST_F(ArchivSucheTest, AnEntryTheArchiveCannotShowHasNoPreview) {
  testkit::WriteFileBytes(Root() / "brief.txt", "Brief\n");
  File({Root() / "brief.txt"});
  SimSettings("FailMethod=87\r\n");
  auto driver = Script();
  driver->Select("KTLLISTBOXX1", 0);
  driver->Call([](CWPFMoxDialog& d) {
    auto& dlg = static_cast<CdiaSuchArchiv&>(d);
    EXPECT_FALSE(dlg.Bild().IsWindowVisible());
    EXPECT_TRUE(dlg.Bild().GetBitmap().Empty());
    dlg.EndDialog(compat::IDCANCEL);
  });
  CdiaSuchArchiv dialog("1001", nullptr);
  EXPECT_EQ(dialog.DoModal(), compat::IDCANCEL);
  EXPECT_TRUE(m_host.Lines().empty());
}

TEST_F(ArchivSucheTest, WithoutEntriesOrWithoutAChoiceTheSearchSaysSo) {
  {
    CdiaSuchArchiv empty("1001", nullptr);
    EXPECT_EQ(empty.DoModal(), 2);
    EXPECT_EQ(m_host.Lines(), Lines{"Halt|Archivdokumente|Keine Archivdokumente f\xFCr diesen Patienten vorhanden!"});
  }

  testkit::WriteFileBytes(Root() / "brief.txt", "Brief\n");
  File({Root() / "brief.txt"});
  auto driver = Script();
  driver->Press("OnSaveAndExit");
  driver->Call([](CWPFMoxDialog& d) {
    EXPECT_TRUE(d.IsRunning());
    d.EndDialog(compat::IDCANCEL);
  });
  CdiaSuchArchiv dialog("1001", nullptr);
  EXPECT_EQ(dialog.DoModal(), compat::IDCANCEL);
  EXPECT_EQ(m_host.Lines().back(), "HaltI|Archivdokumente|Bitte mindestens ein Dokument ausw\xE4hlen.");
  EXPECT_TRUE(dialog.Dateien().empty());
}

// The CLI's import and pick, each with its own dialog script.
TEST_F(ArchivSucheTest, TheCliImportsAndFetchesWithItsDialogScripts) {
  testkit::WriteFileBytes(Root() / "scan.pdf", "%PDF-1.4 Befund");
  std::string sim = testkit::PluginPath("moxfremd-archive").string();
  ASSERT_EQ(std::system(("'" + sim + "' --root '" + Root().string() + "' --add-document 51001 '" +
                         (Root() / "scan.pdf").string() + "' >/dev/null")
                            .c_str()),
            0);
  host::ClosePracticeDatabase();
  testkit::WriteFileBytes(Root() / "tick.txt", "tick KTLLISTBOXX1 0\n");
  const std::string script = "--dialog '" + (Root() / "tick.txt").string() + "' ";
  auto r = testkit::RunCli(Root(), script + "archive import 1001 51001");
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "stored=1/1001/1 entry=1 label=scan.pdf\nimported=1\n");
  r = testkit::RunCli(Root(), script + "archive import 1001 51001");
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("Keine neuen Archivdokumente vorhanden!"), std::string::npos) << r.err;

  r = testkit::RunCli(Root(), script + "archive pick 1001 --out '" + (Root() / "out").string() + "'");
  ASSERT_EQ(r.rc, 0) << r.err;
  const fs::path fetched = Root() / "out" / "Archiv_1001_1.tif";
  EXPECT_EQ(r.out, "fetched=" + fetched.string() + "\n");
  EXPECT_EQ(testkit::ReadFileBytes(fetched), "%PDF-1.4 Befund");
  r = testkit::RunCli(Root(), "archive pick 1001 --bogus");
  EXPECT_EQ(r.rc, 2);
}

}  // namespace
