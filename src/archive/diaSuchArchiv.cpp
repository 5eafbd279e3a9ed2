/*
 * Lists a patient's archive documents with a tick column, shows a preview of the selected one, and
 * on saving loads each ticked document into a folder. OnInitDialog reads the archive records into
 * rows and keeps their keys in m_keys, with each row's data holding its index there. The preview
 * and save steps map rows back to keys through that index. Saving fills m_files with the written
 * files and m_failed with the keys that did not load, and returns true even when some failed.
 */
#include "moxfremd/diaSuchArchiv.h"

#include <filesystem>

#include "compat/PathMap.h"
#include "host/KtDate.h"
#include "host/MsgBox.h"
#include "host/Paths.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZArchiv.h"
#include "support/CodePage.h"

namespace {

constexpr const char* kCaption = "Archivdokumente";
constexpr compat::INT_PTR kClosed = 2;

// A part of a file name from a record's key: letters and digits only, so a
// key can never reach outside the target folder.
std::string NamePart(const std::string& key) {
  std::string out;
  for (unsigned char c : key)
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) out += static_cast<char>(c);
  return out;
}

}  // namespace

CdiaSuchArchiv::CdiaSuchArchiv(std::string patNr, compat::HWND parent)
    : CWPFMoxDialog("moxfremd/diaSuchArchiv", parent), m_patNr(std::move(patNr)), m_archiv(parent, false, true, false) {}

bool CdiaSuchArchiv::OnInitDialog() {
  Attach(m_list, "KTLLISTBOXX1");
  Attach(m_bild, "STATIC_BILD");
  SetWindowText(kCaption);
  m_bild.ShowWindow(false);
  m_list.SetColumns({"Auswahl", "", "Datum", "Beschreibung", "Nr"});
  CZArchiv entry(dbDatabaseRO);
  entry.ClearAll();
  entry.m_PatNr = m_patNr;
  // Records are read from the position found for the patient number on key 2, then in order, until
  // a status other than kKtOk ends the loop.
  for (int st = entry.GetByK2(kKtLeading); st == kKtOk; st = entry.Next()) {
    // An entry that names the file it was filed from came from the practice
    // (printed or filed by hand); the others arrived in the archive itself.
    const char* icon = entry.m_Dateiname.empty() ? "0|IDB_ARCHIV16|moxl" : "0|IDB_DRUCK16|moxbitmap";
    int row = m_list.AddRow({"False", icon, Db2Date(entry.m_Datum), entry.m_Beschreibung, entry.m_LfdNr});
    // Row data is the index into m_keys, not the row number, so the key stays tied to the row
    // itself.
    m_list.SetRowData(row, static_cast<long long>(m_keys.size()));
    m_keys.push_back(entry.m_LfdNr);
  }
  if (m_keys.empty()) {
    Halt(kCaption, support::Ansi("Keine Archivdokumente für diesen Patienten vorhanden!"));
    // With no documents the dialog ends itself with kClosed, and init reports false.
    EndDialog(kClosed);
    return false;
  }
  return true;
}

void CdiaSuchArchiv::OnControlChanged(CWPFControl& control) {
  // Only a new selection reloads the preview; selecting the same row again does nothing.
  if (&control == &m_list && m_list.GetSelectedRow() != m_shownRow) OnClickKtllistboxx1();
}

void CdiaSuchArchiv::OnClickKtllistboxx1() {
  m_shownRow = m_list.GetSelectedRow();
  support::Bitmap preview;
  if (m_shownRow >= 0 &&
      m_archiv.GetPreview(m_patNr, m_keys[static_cast<size_t>(m_list.GetRowData(m_shownRow))], kVorschauBreite,
                          kVorschauHoehe, preview)) {
    m_bild.SetBitmap(std::move(preview));
    m_bild.ShowWindow(true);
  } else {
    m_bild.SetBitmap({});
    m_bild.ShowWindow(false);
  }
}

bool CdiaSuchArchiv::Checked(int row) const { return m_list.GetTick(row) || m_list.GetCell(row, 0) == "True"; }

bool CdiaSuchArchiv::OnSave() {
  std::vector<int> checked;
  for (int row = 0; row < m_list.GetRowCount(); ++row)
    if (Checked(row)) checked.push_back(row);
  if (checked.empty()) {
    HaltI(kCaption, support::Ansi("Bitte mindestens ein Dokument auswählen."));
    return false;
  }
  std::string folder = m_folder.empty() ? GetMoxTempPath() + "Archiv\\" : m_folder;
  // The added separator matches the path's style: "C:\Temp\Archiv" gets a backslash, "/tmp/archiv"
  // a slash.
  if (folder.back() != '\\' && folder.back() != '/') folder += folder.find('\\') != std::string::npos ? '\\' : '/';
  std::error_code ec;
  std::filesystem::create_directories(compat::MapPath(folder), ec);
  m_files.clear();
  m_failed.clear();
  for (int row : checked) {
    const std::string& key = m_keys[static_cast<size_t>(m_list.GetRowData(row))];
    std::vector<std::string> files;
    // TIFF export hands over the document as the archive holds it, in one file.
    if (m_archiv.LoadDocument(m_patNr, key, folder + "Archiv_" + NamePart(m_patNr) + "_" + NamePart(key), true, files))
      m_files.insert(m_files.end(), files.begin(), files.end());
    else
      m_failed.push_back(key);
  }
  return true;
}
