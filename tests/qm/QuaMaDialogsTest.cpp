// The dialogs of the quality-management lists, worked by a script: the list
// selection, a new document, the documents of a staff member and one document.
#include <gtest/gtest.h>

#include "host/dialog/DialogDriver.h"
#include "host/dialog/WPFMoxDialog.h"
#include "host/records/ZArchiv.h"
#include "launch/LaunchRoot.h"
#include "moxfremd/QuaMa.h"
#include "support/CodePage.h"

namespace {

// Script makes the scripted driver the current host's dialog driver, so the next dialog the code
// opens runs its steps in order. The returned pointer lets the test read Errors afterwards.
class QuaMaDialogs : public launchtest::LaunchRoot {
 protected:
  std::shared_ptr<host::CScriptedDialogDriver> Script(host::CScriptedDialogDriver script) {
    auto driver = std::make_shared<host::CScriptedDialogDriver>(std::move(script));
    host::CurrentHost().dialogs = driver;
    return driver;
  }
  // When the control is missing or is not a text box, this returns a "<no NAME>" marker, so the
  // failure shows in the comparison instead of dereferencing null.
  static std::string Text(CWPFMoxDialog& d, const char* name) {
    auto* box = dynamic_cast<CWPFTextBox*>(d.FindControl(name));
    return box ? box->GetWindowText() : "<no " + std::string(name) + ">";
  }
};

TEST_F(QuaMaDialogs, SelectionShowsTheListAndOpensTheProgram) {
  Put(compat::HKEY_LOCAL_MACHINE, "SOFTWARE\\QM-Varda", "ServerNameShort", "qm");
  Put(compat::HKEY_LOCAL_MACHINE, "SOFTWARE\\QM-Varda", "ApachePort", "80");
  std::string list, folder, url;
  auto driver = Script(host::CScriptedDialogDriver()
                           .Call([&](CWPFMoxDialog& d) {
                             list = Text(d, "KTLTEXT_LISTE"), folder = Text(d, "KTLTEXT_ORDNER");
                             url = Text(d, "KTLTEXT_ADRESSE");
                           })
                           .Press("OnStartQuaMa")
                           .Press("OnSaveAndExit"));
  EXPECT_EQ(MoxQuaMaWahl(46), 1);
  EXPECT_TRUE(driver->Errors().empty());
  // The list number 46 is shown padded to three characters as " 46".
  EXPECT_EQ(list, " 46");
  EXPECT_EQ(folder, "C:\\Mox\\Data\\qm\\MDR Labor\\");
  EXPECT_EQ(url, "http://qm:80");
  ASSERT_EQ(m_shell->calls.size(), 1u);
  EXPECT_EQ(m_shell->calls[0].file, "http://qm:80");
}

TEST_F(QuaMaDialogs, NewDocumentNeedsATitleAndIsRecorded) {
  std::string dokId = "unchanged";
  // Leaving with OnExit returns 2 and leaves dokId untouched.
  Script(host::CScriptedDialogDriver().Press("OnExit"));
  EXPECT_EQ(MoxQMGetNewDocument(36, "P01", dokId), 2);
  EXPECT_EQ(dokId, "unchanged");

  // The first save has no title: it shows the HaltE message and keeps the dialog open. The second
  // save, after title and file are set, stores the document and returns 1.
  auto driver = Script(host::CScriptedDialogDriver()
                           .Press("OnSaveAndExit")
                           .Set("KTLTEXT_TITEL", "Hygieneplan")
                           .Set("KTLTEXT_DATEI", "hygiene.docx")
                           .Press("OnSaveAndExit"));
  EXPECT_EQ(MoxQMGetNewDocument(36, "P01", dokId), 1);
  EXPECT_TRUE(driver->Errors().empty());
  EXPECT_EQ(m_host->Lines(), (std::vector<std::string>{"HaltE|Mox|Bitte geben Sie einen Titel ein."}));
  CZQuaMaDoku doc;
  doc.m_DokId = dokId;
  ASSERT_EQ(doc.GetByK1(), kKtOk) << dokId;
  EXPECT_EQ(doc.m_Titel, "Hygieneplan");
  // The kind defaults to "Formular", and the bare file name is joined to the list's folder.
  EXPECT_EQ(doc.m_Art, "Formular");
  EXPECT_EQ(doc.m_Datei, "C:\\Mox\\Data\\qm\\MDR Labor\\hygiene.docx");
  EXPECT_EQ(doc.m_PersNr, "P01");
}

TEST_F(QuaMaDialogs, DocumentsOfAStaffMemberAndOneOfThem) {
  // D1 belongs to P01 and has a file. D2 belongs to P02 and has none, so only D1 can appear in
  // P01's grid.
  for (auto [id, pers, file] : {std::tuple{"D1", "P01", "C:\\QM\\a.pdf"}, {"D2", "P02", ""}}) {
    CZQuaMaDoku doc;
    doc.m_DokId = id, doc.m_Titel = std::string("Titel ") + id, doc.m_PersNr = pers, doc.m_Datei = file;
    ASSERT_EQ(doc.Write(), kKtOk);
  }
  int rows = -1;
  std::string title;
  // Steps: count the grid rows, select the first row, zoom into the document dialog, read its
  // title, open the file, then save and exit the detail dialog and after it the list.
  auto driver = Script(host::CScriptedDialogDriver()
                           .Call([&](CWPFMoxDialog& d) {
                             rows = dynamic_cast<CWPFMatrixBase*>(d.FindControl("GRID_DOKUMENTE"))->GetRowCount();
                           })
                           .Select("GRID_DOKUMENTE", 0)
                           .Press("OnZoom")
                           .Call([&](CWPFMoxDialog& d) { title = Text(d, "KTLTEXT_TITEL"); })
                           .Press("OnOpen")
                           .Press("OnSaveAndExit")
                           .Press("OnSaveAndExit"));
  EXPECT_EQ(MoxQMShowDocuments("P01"), 1);
  EXPECT_TRUE(driver->Errors().empty()) << driver->Errors()[0];
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(title, "Titel D1");
  ASSERT_EQ(m_shell->calls.size(), 1u);
  EXPECT_EQ(m_shell->calls[0].file, "C:\\QM\\a.pdf");

  // D2 has no file, so OnOpen reports that it cannot be opened and the shell is not called. The
  // unknown D9 returns 2 with a not-found message.
  Script(host::CScriptedDialogDriver().Press("OnOpen").Press("OnSaveAndExit"));
  EXPECT_EQ(MoxQMShowDocument("D2"), 1);
  EXPECT_EQ(MoxQMShowDocument("D9"), 2);
  EXPECT_EQ(m_host->Lines(), (std::vector<std::string>{support::Ansi("HaltE|Mox|Das Dokument kann nicht geöffnet werden."),
                                                       "HaltE|Mox|Das Dokument 'D9' wurde nicht gefunden."}));
}

}  // namespace
