/*
 * A dialog that lists one patient's documents from the archive's XML or DICOM integration file and
 * stores the chosen ones as archive entries. OnInitDialog loads the file and adds one row per
 * document of every patient whose id matches m_archivPatNr; each row's data indexes m_rows, which
 * holds the patient and document positions in m_file. Selecting a row fills two detail lists.
 * OnSave writes the checked documents, records results in m_ergebnisse and m_bvs, and removes
 * handled documents from the file. The dialog ends with kClosed when not logged on, when loading
 * fails or when no document matches.
 */
#include "moxfremd/diaAsyncArchiv.h"


#include "archive/ArchivEntries.h"
#include "archive/IntegrationDocuments.h"
#include "host/KtDate.h"
#include "host/MsgBox.h"
#include "host/records/KtDatabase.h"
#include "support/Atoi.h"
#include "support/CodePage.h"

namespace {

constexpr const char* kCaption = "Mox-Archiv";
constexpr compat::INT_PTR kClosed = 2;

}  // namespace

CdiaAsyncArchiv::CdiaAsyncArchiv(compat::HWND parent, std::string patNr, std::string archivPatNr, bool dicom)
    : CWPFMoxDialog("moxfremd/diaAsyncArchiv", parent),
      m_patNr(std::move(patNr)),
      m_archivPatNr(std::move(archivPatNr)),
      m_dicom(dicom),
      m_archiv(parent, false, true, false) {}

bool CdiaAsyncArchiv::OnInitDialog() {
  Attach(m_docs, "KTLLISTBOXX1");
  Attach(m_patDetails, "KTLLISTBOX_PAT");
  Attach(m_docDetails, "KTLLISTBOX_DOC");
  Attach(m_bild, "BILD");
  SetWindowText(m_dicom ? "DICOM Import" : "KELTO ARVELON Import");
  // Login is checked before the integration file is touched.
  if (!m_archiv.IsLoggedOn()) {
    EndDialog(kClosed);
    return false;
  }
  m_path = m_dicom ? m_archiv.GetDICOMIntegrationFile(true) : m_archiv.GetXMLIntegrationFile();
  if (!m_file.LoadXMLIntegrationFile(m_path)) {
    HaltE(kCaption, "Fehler beim Laden der Integrationsdatei:\n" + m_file.GetLastResult());
    EndDialog(kClosed);
    return false;
  }
  m_docs.SetColumns({"Auswahl", "Archiv-ID", "Disk-ID", "File-ID", "Datum", "Kurzinfo", "Kommentar"});
  m_patDetails.SetColumns({"Feld", "Wert"});
  m_docDetails.SetColumns({"Feld", "Wert"});
  auto& patients = m_file.GetXMLArchivPatients();
  for (size_t p = 0; p < patients.size(); ++p) {
    if (!archive::SameArchivPatNr(patients[p].patientID, m_archivPatNr)) continue;
    for (size_t i = 0; i < patients[p].documents.size(); ++i) {
      const auto& d = patients[p].documents[i];
      int row = m_docs.AddRow({"False", d.archiveID, d.documentID, d.pageNo, Db2Date(d.created), d.label1, d.comment});
      // The row data is the index into m_rows, e.g. the third row added gets 2.
      m_docs.SetRowData(row, static_cast<long long>(m_rows.size()));
      m_rows.push_back({p, i});
    }
  }
  if (m_rows.empty()) {
    Halt(kCaption, m_dicom ? "Keine neuen DICOM-Dokumente vorhanden!" : "Keine neuen Archivdokumente vorhanden!");
    EndDialog(kClosed);
    return false;
  }
  // The first row is selected and its details filled directly, without waiting for a change event.
  m_docs.SetSelectedRow(0);
  OnClickKtllistboxx1();
  return true;
}

void CdiaAsyncArchiv::OnControlChanged(CWPFControl& control) {
  // Details are rebuilt only when the selected row differs from the one shown.
  if (&control == &m_docs && m_docs.GetSelectedRow() != m_shownRow) OnClickKtllistboxx1();
}

void CdiaAsyncArchiv::OnClickKtllistboxx1() {
  m_shownRow = m_docs.GetSelectedRow();
  m_patDetails.DeleteAllRows();
  m_docDetails.DeleteAllRows();
  // A negative row means nothing is selected, and both detail lists stay empty.
  if (m_shownRow < 0) return;
  const SZeile& z = m_rows[static_cast<size_t>(m_docs.GetRowData(m_shownRow))];
  const auto& p = m_file.GetXMLArchivPatients()[z.patient];
  const auto& d = p.documents[z.document];
  const std::pair<const char*, std::string> pat[] = {
      {"Patienten-ID", p.patientID}, {"Name", p.familyName}, {"Vorname", p.firstName},
      {"Geburtsdatum", Db2Date(p.dateOfBirth)}, {"Geschlecht", p.gender}, {"Titel", p.title},
      {"Namenszusatz", p.extension}, {"Straße", p.street}, {"PLZ", p.postalCode}, {"Ort", p.city},
      {"Land", p.countryCode}};
  for (const auto& [name, value] : pat) m_patDetails.AddRow({support::Ansi(name), value});
  const std::pair<const char*, std::string> doc[] = {
      {"Archiv-ID", d.archiveID}, {"Disk-ID", d.documentID}, {"File-ID", d.pageNo},
      {"Dokumenttyp", d.newDocType}, {"Kategorie", d.categoryName}, {"Ordner", d.folder},
      {"Archiviert", Db2Date(d.archived)}, {"Erstellt", Db2Date(d.created)}, {"Modifiziert", Db2Date(d.modified)},
      {"Kurzinfo", d.label1}, {"Kommentar", d.comment}, {"Zähne", std::to_string(d.teeth1)},
      {"Belichtung", archive::Fixed2(d.exposure)}, {"Strom", archive::Fixed2(d.current)}, {"Spannung", archive::Fixed2(d.voltage)},
      {"Schwangerschaft", d.pregnancy ? "1" : "0"}};
  for (const auto& [name, value] : doc) m_docDetails.AddRow({support::Ansi(name), value});
}

// A row counts as checked by its tick or by the cell text "True"; rows are added as "False".
bool CdiaAsyncArchiv::Checked(int row) const { return m_docs.GetTick(row) || m_docs.GetCell(row, 0) == "True"; }

// A document whose entry could not be written stays in the integration file
// (the suite removed it all the same, and so lost it); one that the practice
// has already leaves it, as it is not offered again otherwise.
bool CdiaAsyncArchiv::OnSave() {
  // Nothing checked shows a message and returns false without touching the earlier results.
  std::vector<int> checked;
  for (int row = 0; row < m_docs.GetRowCount(); ++row)
    if (Checked(row)) checked.push_back(row);
  if (checked.empty()) {
    Halt(kCaption, support::Ansi("Keine Dokumente ausgewählt."));
    return false;
  }
  m_ergebnisse.clear();
  m_bvs.clear();
  std::vector<SIntegrationFileEntry> done;
  for (int row : checked) {
    const SZeile& z = m_rows[static_cast<size_t>(m_docs.GetRowData(row))];
    auto& p = m_file.GetXMLArchivPatients()[z.patient];
    auto& d = p.documents[z.document];
    const SIntegrationFileEntry key = archive::KeyOf(d);
    // The entry is looked up with the ids as it is written (not cut to the
    // key's 16 bits), so a document is never stored twice.
    const long archivId = support::Atoi(d.archiveID), diskId = support::Atoi(d.documentID),
               fileId = support::Atoi(d.pageNo);
    const std::string what = support::Ansi("für Patient Nr. ") + m_patNr + " vom " + Db2Date(d.created) +
                             ", Kurzinfo '" + d.label1 + "'";
    SErgebnis r;
    r.m_Referenz = archive::Referenz(static_cast<int>(archivId), diskId, fileId);
    r.m_Kurzinfo = d.label1;
    CZArchiv entry;
    // A document already stored is reported and then handled like a newly written one, so it
    // leaves the file; a failed write records Fehler and skips marking and key, so it stays.
    if (entry.GetByIds(m_patNr, archivId, diskId, fileId) == kKtOk) {
      Halt(kCaption, "Das Dokument " + what + ", ist bereits in Mox gespeichert!");
      r.m_Art = SErgebnis::Vorhanden;
      r.m_LfdNr = entry.m_LfdNr;
    } else if (archive::WriteImportedDocument(m_patNr, d, entry) != kKtOk) {
      HaltE(kCaption, "Fehler beim Speichern des Dokuments " + what + "!");
      r.m_Art = SErgebnis::Fehler;
      m_ergebnisse.push_back(std::move(r));
      continue;
    } else {
      r.m_Art = SErgebnis::Gespeichert;
      r.m_LfdNr = entry.m_LfdNr;
      m_archiv.AddBVS(p, d, d.folder, m_bvs);
    }
    // m_bDelete marks the record in memory only; the file itself changes through
    // RemoveHandledDocuments with the collected keys.
    d.m_bDelete = true;
    done.push_back(key);
    m_ergebnisse.push_back(std::move(r));
  }
  // m_saved is true when nothing needed removing or the removal succeeded; OnSave returns true
  // either way once some row was checked.
  m_saved = done.empty() || RemoveFromIntegrationFile(done);
  return true;
}

// Removes the handled documents of this archive patient from the file at m_path; on failure the
// error is shown and false returned.
bool CdiaAsyncArchiv::RemoveFromIntegrationFile(const std::vector<SIntegrationFileEntry>& done) {
  std::string error;
  if (archive::RemoveHandledDocuments(m_path, m_archivPatNr, done, error)) return true;
  HaltE(kCaption, "Fehler beim Speichern der Integrationsdatei:\n" + error);
  return false;
}
