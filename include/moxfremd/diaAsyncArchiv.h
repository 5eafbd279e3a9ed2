// The import of documents that arrived in the external archive (or through
// its DICOM interface) into the patient's archive entries (markup
// "moxfremd/diaAsyncArchiv"). It lists the documents of the integration file
// whose patient has the archive patient number, one row each in
// "KTLLISTBOXX1" (check column, archive id, disk id, file id, date, label,
// comment); the selected row's patient and document details fill
// "KTLLISTBOX_PAT" and "KTLLISTBOX_DOC". OK stores every checked document as
// an archive entry, once, and removes what is in the practice's entries from
// the integration file. DoModal gives 1 after OK and 2 when the dialog closes
// itself (no archive, no readable file, no new documents).
#pragma once
#include <string>
#include <vector>

#include "host/dialog/WPFControls.h"
#include "host/dialog/WPFMoxDialog.h"
#include "moxfremd/MoxArchiv.h"
#include "moxfremd/XMLArchivIntegrationFile.h"

class CdiaAsyncArchiv : public CWPFMoxDialog {
 public:
  // What became of one checked document.
  struct SErgebnis {
    enum Art { Gespeichert, Vorhanden, Fehler };
    Art m_Art = Fehler;
    std::string m_Referenz;  // "%d/%ld/%ld" of archive id, disk id, file id
    std::string m_LfdNr;     // the entry's running number (written or found)
    std::string m_Kurzinfo;  // the document's label
  };

  CdiaAsyncArchiv(compat::HWND parent, std::string patNr, std::string archivPatNr, bool dicom);

  bool OnInitDialog() override;
  bool OnSave() override;
  void OnControlChanged(CWPFControl& control) override;
  // Fills the detail tables from the selected row.
  void OnClickKtllistboxx1();

  // The checked documents in row order, after OK.
  const std::vector<SErgebnis>& Ergebnisse() const { return m_ergebnisse; }
  // The pending entries (AddBVS) of the documents written by this run.
  const std::vector<CBVSData>& MMOIVector() const { return m_bvs; }
  // False when the integration file could not be saved after OK (the
  // message said why): the written entries stay, and the next import reports
  // those documents as stored and removes them then.
  bool IntegrationFileSaved() const { return m_saved; }
  const std::string& IntegrationFile() const { return m_path; }

  CWPFMatrixBase& Documents() { return m_docs; }
  CWPFMatrixBase& PatientDetails() { return m_patDetails; }
  CWPFMatrixBase& DocumentDetails() { return m_docDetails; }

 private:
  struct SZeile {
    size_t patient, document;
  };
  bool Checked(int row) const;
  // Removes the documents of `done` (this patient's only) from the file as
  // it is now, so what the archive added meanwhile stays.
  bool RemoveFromIntegrationFile(const std::vector<SIntegrationFileEntry>& done);

  std::string m_patNr, m_archivPatNr;
  bool m_dicom;
  CMoxArchiv m_archiv;
  CXMLArchivIntegrationFile m_file;
  std::string m_path;
  std::vector<SZeile> m_rows;
  std::vector<CBVSData> m_bvs;
  std::vector<SErgebnis> m_ergebnisse;
  bool m_saved = true;
  int m_shownRow = -1;
  CWPFMatrixBase m_docs, m_patDetails, m_docDetails;
  CWPFImage m_bild;
};
