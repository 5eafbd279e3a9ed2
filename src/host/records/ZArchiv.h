// Document records: CZArchiv (archive entries), CZQuaMaDoku.
#pragma once
#include <string>
#include <vector>

#include "host/records/KtRSet.h"

// Archive entry of a patient: running number, archive id, document reference
// ("/"-form and 20-character form), type, description, date, texts.
class CZArchiv : public CKtRSet {
 public:
  explicit CZArchiv(CKtDatabase& db = dbDatabase);
  // The patient's entry with this archive id whose reference names the
  // disk and file ids.
  int GetByIds(const std::string& patNr, long archivId, long diskId, long fileId);
  // Disk and file id of a reference: "/"-form: the numbers after the first
  // and after the last "/"; 20-character form: the first and last ten
  // characters. False for anything else.
  static bool ParseReferenz(const std::string& ref, long& diskId, long& fileId);

  std::string m_PatNr;
  std::string m_LfdNr;
  std::string m_ArchivId;
  std::string m_Referenz;
  std::string m_Referenz20;
  std::string m_TypNr;
  std::string m_Beschreibung;
  std::string m_Datum;
  std::string m_Text1;
  std::string m_Text2;
  std::string m_Dateiname;

  static const KtTable& Description();
};

// Quality-management document.
class CZQuaMaDoku : public CKtRSet {
 public:
  explicit CZQuaMaDoku(CKtDatabase& db = dbDatabase);

  std::string m_DokId;
  std::string m_Titel;
  std::string m_Art;
  std::string m_Datei;
  std::string m_Datum;
  std::string m_PersNr;

  static const KtTable& Description();
};
