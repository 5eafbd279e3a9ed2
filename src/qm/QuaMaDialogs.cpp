// The dialogs of the quality-management lists and their exports.
#include <cstdio>
#include <exception>

#include "compat/Guid.h"
#include "compat/ModuleState.h"
#include "frame/CallTable.h"
#include "host/ExportGuard.h"
#include "host/MsgBox.h"
#include "host/Trace.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZArchiv.h"
#include "moxfremd/QuaMa.h"
#include "qm/diaQMDokument.h"
#include "qm/diaQuaMaWahl.h"
#include "support/Clock.h"
#include "support/CodePage.h"

using namespace support::literals;

namespace {

// The dialog's result; 2 (cancelled) when it could not run.
template <typename Fn>
int Guarded(const char* method, Fn&& run) {
  // method names the entry point to host::GuardedExport under the area "QM".
  return host::GuardedExport("QM", method, static_cast<int>(compat::IDCANCEL), std::forward<Fn>(run));
}

// Right-aligned in three characters: 5 gives "  5" and 46 gives " 46", while wider numbers keep
// all their digits, such as "1234".
std::string ListText(int list) {
  char text[16];
  std::snprintf(text, sizeof text, "%3d", list);
  return text;
}

// Fills a text box and locks it, for fields the dialogs only display.
void ReadOnly(CWPFTextBox& box, std::string text) {
  box.SetWindowText(std::move(text));
  box.SetReadOnly(true);
}

}  // namespace

CdiaQuaMaWahl::CdiaQuaMaWahl(std::string list, compat::HWND parent)
    : CWPFMoxDialog("moxfremd/diaQuaMaWahl", parent), m_list(std::move(list)) {}

bool CdiaQuaMaWahl::OnInitDialog() {
  Attach(m_listText, "KTLTEXT_LISTE");
  Attach(m_folderText, "KTLTEXT_ORDNER");
  Attach(m_urlText, "KTLTEXT_ADRESSE");
  // The list, its folder and the program's address are shown read-only. The address is empty when
  // neither the registry nor a desktop shortcut provides one.
  ReadOnly(m_listText, m_list);
  ReadOnly(m_folderText, GetQMPath(m_list));
  ReadOnly(m_urlText, GetQuaMaURL());
  // Both buttons act with this dialog's window as the parent.
  AddHandler("OnStartQuaMa", [this] { StartQuaMa(GetSafeHwnd(), compat::RECT{}); });
  AddHandler("OnDashboard", [this] { QuaMaDashboard(GetSafeHwnd()); });
  return true;
}

CdiaQMNeuesDokument::CdiaQMNeuesDokument(int list, std::string persNr, compat::HWND parent)
    : CWPFMoxDialog("moxfremd/diaQMNeuesDokument", parent), m_list(list), m_persNr(std::move(persNr)) {}

bool CdiaQMNeuesDokument::OnInitDialog() {
  Attach(m_title, "KTLTEXT_TITEL");
  Attach(m_kind, "KTLCOMBO_ART");
  Attach(m_file, "KTLTEXT_DATEI");
  // The four kinds are offered in this order and the first is preselected, so m_kind has text when
  // saving.
  for (const char* kind : {"Formular", "Checkliste", "Arbeitsanweisung", "Protokoll"}) m_kind.AddString(kind);
  m_kind.SetCurSel(0);
  return true;
}

bool CdiaQMNeuesDokument::OnSave() {
  // A title is required; without one the user is told and nothing is written.
  if (m_title.GetWindowText().empty()) {
    HaltE(kMsgStdCaption, "Bitte geben Sie einen Titel ein.");
    return false;
  }
  // Each new document gets a fresh GUID as its id; the result of CoCreateGuid is not checked.
  compat::GUID guid{};
  compat::CoCreateGuid(&guid);
  CZQuaMaDoku doc;
  doc.m_DokId = compat::GuidToString(guid);
  doc.m_Titel = m_title.GetWindowText();
  doc.m_Art = m_kind.GetWindowText();
  // A file name is stored as a full path in the list's folder, built from the unpadded list
  // number: 46 and "plan.pdf" give GetMoxDataPath() + "qm\MDR Labor\plan.pdf". An empty name stays
  // empty.
  doc.m_Datei = m_file.GetWindowText().empty() ? "" : CdiaQuaMaWahl::GetQMPath(std::to_string(m_list)) + m_file.GetWindowText();
  doc.m_Datum = support::Now().DateText();
  doc.m_PersNr = m_persNr;
  if (const int rc = doc.Write(); rc != kKtOk) {
    HaltE(kMsgStdCaption, "Das Dokument konnte nicht gespeichert werden (Status " + std::to_string(rc) + ").");
    return false;
  }
  // m_DokId is set only after a successful write, and MoxQMGetNewDocument reads it only when the
  // dialog ends with IDOK.
  m_DokId = doc.m_DokId;
  return true;
}

CdiaQMDokument::CdiaQMDokument(std::string dokId, compat::HWND parent)
    : CWPFMoxDialog("moxfremd/diaQMDokument", parent), m_dokId(std::move(dokId)) {}

bool CdiaQMDokument::OnInitDialog() {
  Attach(m_title, "KTLTEXT_TITEL");
  Attach(m_kind, "KTLTEXT_ART");
  Attach(m_fileText, "KTLTEXT_DATEI");
  Attach(m_date, "KTLTEXT_DATUM");
  CZQuaMaDoku doc(dbDatabaseRO);
  doc.m_DokId = m_dokId;
  // The status of this read is not checked here; MoxQMShowDocument checks that the document exists
  // before it opens this dialog.
  doc.GetByK1();
  // The path is kept for the OnOpen handler, which reports an error when the path is empty or
  // qm::Open fails.
  m_file = doc.m_Datei;
  ReadOnly(m_title, doc.m_Titel);
  ReadOnly(m_kind, doc.m_Art);
  ReadOnly(m_fileText, doc.m_Datei);
  ReadOnly(m_date, doc.m_Datum);
  AddHandler("OnOpen", [this] {
    if (m_file.empty() || !qm::Open(m_file)) HaltE(kMsgStdCaption, "Das Dokument kann nicht geöffnet werden."_ansi);
  });
  return true;
}

CdiaQMDokumente::CdiaQMDokumente(std::string persNr, compat::HWND parent)
    : CWPFMoxDialog("moxfremd/diaQMDokumente", parent), m_persNr(std::move(persNr)) {}

bool CdiaQMDokumente::OnInitDialog() {
  Attach(m_grid, "GRID_DOKUMENTE");
  m_grid.SetColumns({"Titel", "Art", "Datum", "Nummer"});
  CZQuaMaDoku doc(dbDatabaseRO);
  // Reads every document and keeps those of m_persNr, or all of them when it is empty. The id goes
  // in column 3, which OnZoom reads back.
  for (int rc = doc.GetAll(); rc == kKtOk; rc = doc.Next())
    if (m_persNr.empty() || doc.m_PersNr == m_persNr) m_grid.AddRow({doc.m_Titel, doc.m_Art, doc.m_Datum, doc.m_DokId});
  return true;
}

void CdiaQMDokumente::OnZoom() {
  // Does nothing without a selected row; otherwise it opens the document through
  // MoxQMShowDocument, which reports an id that no longer exists.
  if (const int row = m_grid.GetSelectedRow(); row >= 0) MoxQMShowDocument(m_grid.GetCell(row, 3));
}

int MoxQuaMaWahl(int list) {
  compat::CLibraryResources resources;  // this library's dialogs and texts
  return Guarded("MoxQuaMaWahl", [&] { return static_cast<int>(CdiaQuaMaWahl(ListText(list)).DoModal()); });
}

int MoxQMGetNewDocument(int list, const std::string& persNr, std::string& dokId) {
  compat::CLibraryResources resources;  // this library's dialogs and texts
  return Guarded("MoxQMGetNewDocument", [&] {
    CdiaQMNeuesDokument dialog(list, persNr);
    const auto result = dialog.DoModal();
    // dokId keeps its old content unless the dialog ends with IDOK.
    if (result == compat::IDOK) dokId = dialog.m_DokId;
    return static_cast<int>(result);
  });
}

int MoxQMShowDocument(const std::string& dokId) {
  compat::CLibraryResources resources;  // this library's dialogs and texts
  return Guarded("MoxQMShowDocument", [&] {
    CZQuaMaDoku doc(dbDatabaseRO);
    doc.m_DokId = dokId;
    // A missing document is reported and answered with IDCANCEL, and the dialog is not shown.
    if (doc.GetByK1() != kKtOk) {
      HaltE(kMsgStdCaption, "Das Dokument '" + dokId + "' wurde nicht gefunden.");
      return static_cast<int>(compat::IDCANCEL);
    }
    return static_cast<int>(CdiaQMDokument(dokId).DoModal());
  });
}

int MoxQMShowDocuments(const std::string& persNr) {
  compat::CLibraryResources resources;  // this library's dialogs and texts
  return Guarded("MoxQMShowDocuments", [&] { return static_cast<int>(CdiaQMDokumente(persNr).DoModal()); });
}

namespace {

using Out = support::Result<frame::CallOutput>;

// Wraps a call so the practice database is ensured first; if that fails, the call is not run and
// the error is returned.
template <typename Fn>
frame::CallAdapter WithDb(Fn fn) {
  return [fn](const frame::CallArgs& args) -> Out {
    if (auto st = host::EnsurePracticeDatabase(); !st) return st.error();
    return fn(args);
  };
}

Out CallWahl(const frame::CallArgs& a) {
  // LIST must parse as an integer; otherwise ArgInt's error is returned and no dialog opens.
  auto list = frame::ArgInt(a[0], "LIST");
  if (!list) return list.error();
  return frame::CallOutput{std::to_string(MoxQuaMaWahl(static_cast<int>(*list))), {}};
}

Out CallNewDocument(const frame::CallArgs& a) {
  auto list = frame::ArgInt(a[0], "LIST");
  if (!list) return list.error();
  std::string dokId;
  // PERSNR is optional. The output always carries "dokId", which is empty unless a document was
  // created.
  const int result = MoxQMGetNewDocument(static_cast<int>(*list), a.size() > 1 ? a[1] : "", dokId);
  return frame::CallOutput{std::to_string(result), {{"dokId", dokId}}};
}

Out CallShowDocument(const frame::CallArgs& a) { return frame::CallOutput{std::to_string(MoxQMShowDocument(a[0])), {}}; }
Out CallShowDocuments(const frame::CallArgs& a) {
  // Without PERSNR, the documents of all persons are listed.
  return frame::CallOutput{std::to_string(MoxQMShowDocuments(a.empty() ? "" : a[0])), {}};
}

}  // namespace

// Each call is registered with its usage text and its minimum and maximum argument counts, so a[0]
// exists wherever the minimum is 1.
MOX_REGISTER_EXPORT("MoxQuaMaWahl", "LIST", 1, 1, WithDb(CallWahl));
MOX_REGISTER_EXPORT("MoxQMGetNewDocument", "LIST [PERSNR]", 1, 2, WithDb(CallNewDocument));
MOX_REGISTER_EXPORT("MoxQMShowDocument", "DOKID", 1, 1, WithDb(CallShowDocument));
MOX_REGISTER_EXPORT("MoxQMShowDocuments", "[PERSNR]", 0, 1, WithDb(CallShowDocuments));
