// Patient records: CZPat, CZPatAdr (patient with address), CZPatInfo.
#pragma once
#include <string>
#include <vector>

#include "host/records/KtRSet.h"
#include "host/records/ZAdr.h"

struct SPatFields {
  std::string m_PatNr;
  std::string m_PId;
  std::string m_LfdNr;
  std::string m_AdrNr;
  std::string m_ArbgAdrNr;
  std::string m_LebId;
  std::string m_MdId;
  std::string m_ArchivPatNr;
  std::string m_Info;
  std::string m_Aufnahme;
  std::string m_Tavro;
  std::string m_TavroStatus;
  std::string m_QuilonUID;
  std::string m_QuilonStatus;
  std::string m_Benachrichtigung;  // preferred notification: "4" e-mail, "5"/"6" SMS
  std::string m_Verstorben;        // "1" when the patient has died
  std::string m_QuilonNr;          // the patient's number in the platform
  std::string m_AendDatum;         // last change of the patient's data, "YYYYMMDD"

  // Marked for the online booking service.
  bool GetTavro() const { return m_Tavro == "1"; }
  const std::string& GetArchivPatNr() const { return m_ArchivPatNr; }
};

template <class R>
void AddPatFields(std::vector<KtField>& fields, int part) {
  for (const KtField& f : {
           KT_TEXT(R, PatNr, part),
           KT_TEXT(R, PId, part),
           KT_TEXT(R, LfdNr, part),
           KT_TEXT(R, AdrNr, part),
           KT_TEXT(R, ArbgAdrNr, part),
           KT_TEXT(R, LebId, part),
           KT_TEXT(R, MdId, part),
           KT_TEXT(R, ArchivPatNr, part),
           KT_TEXT(R, Info, part),
           KT_TEXT(R, Aufnahme, part),
           KT_TEXT(R, Tavro, part),
           KT_TEXT(R, TavroStatus, part),
           KT_TEXT(R, QuilonUID, part),
           KT_TEXT(R, QuilonStatus, part),
           KT_TEXT(R, Benachrichtigung, part),
           KT_TEXT(R, Verstorben, part),
           KT_TEXT(R, QuilonNr, part),
           KT_TEXT(R, AendDatum, part)})
    fields.push_back(f);
}

// Patient: number, internal id, links to address, employer address, treating
// practitioner and mandant, archive number, booking-service and platform marks.
class CZPat : public CKtRSet, public SPatFields {
 public:
  explicit CZPat(CKtDatabase& db = dbDatabase);
  // Exact read by patient number (first key, compared as stored).
  int GetByPatNr(const std::string& patNr);
  // Exact read by archive patient number (second key).
  int GetByArchivPatNr(const std::string& archivPatNr);
  // Every patient carrying platform data (a patient UID), in number order.
  int GetWithQuilonDaten();

  static const KtTable& Description();
};

// Patient with its address (read joined; stores write both rows).
class CZPatAdr : public CKtRSet, public SPatFields, public SAdrFields {
 public:
  explicit CZPatAdr(CKtDatabase& db = dbDatabase);
  int GetByPatNr(const std::string& patNr);

  static const KtTable& Description();
};

// Further patient texts, one per patient and kind.
class CZPatInfo : public CKtRSet {
 public:
  explicit CZPatInfo(CKtDatabase& db = dbDatabase);

  std::string m_PatNr;
  std::string m_InfoArt;
  std::string m_Text;

  static const KtTable& Description();
};
