/*
 * Lets the user pick an archive folder and a document type for a patient's document. Opening fills
 * the folder box from the archive's folders for the patient, when an external archive id exists.
 * It lists type numbers 1 to 31 sorted by their text, and m_Ordner and m_DocType, set before
 * opening, give the shown folder and the selected type. Saving, or a double click, writes the
 * typed folder and the selected row's number back to them.
 */
#include <algorithm>

#include "host/MsgBox.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPat.h"
#include "moxfremd/MoxArchiv.h"
#include "support/CodePage.h"

CdiaLogDocType::CdiaLogDocType(const CZPat& patient, CMoxArchiv& archiv, compat::HWND owner)
    : CWPFMoxDialog("moxfremd/diaLogDocType", owner), m_patient(patient), m_archiv(archiv) {
  AddHandler("OnDblClick", [this] { OnSaveAndExit(); });
}

bool CdiaLogDocType::OnInitDialog() {
  SetWindowText(support::Ansi("Archiv-Ordner/-Dokumententyp auswählen"));
  Attach(m_folder, "KTLCOMBO_FOLDER");
  Attach(m_types, "KTLLISTBOXX1");
  std::set<std::string> folders;
  if (auto id = host::ExternArchivId()) m_archiv.GetOrdner(m_patient, *id, folders);
  for (const auto& f : folders) m_folder.AddString(f);
  m_folder.SetWindowText(m_Ordner);
  std::vector<std::pair<std::string, int>> types;
  for (int t = 1; t <= 31; ++t) types.emplace_back(ArchivDocTypeText(t), t);
  // Pairs sort by text first, so the list is alphabetical while the row data keeps each type's
  // number.
  std::sort(types.begin(), types.end());
  m_types.SetColumns({"Nr", "Dokumententyp"});
  for (const auto& [text, number] : types) {
    int row = m_types.AddRow({std::to_string(number), text});
    m_types.SetRowData(row, number);
    if (number == m_DocType && m_DocType > 0) m_types.SetSelectedRow(row);
  }
  return true;
}

bool CdiaLogDocType::OnSave() {
  int row = m_types.GetSelectedRow();
  if (row < 0) {
    Halt("Dokumententyp", support::Ansi("Bitte einen Dokumententyp auswählen."));
    return false;
  }
  m_Ordner = m_folder.GetWindowText();
  m_DocType = static_cast<int>(m_types.GetRowData(row));
  return true;
}
