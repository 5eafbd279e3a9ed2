// Staff and practitioners: CZPersonal, CZPersonalAdr, CZLeb.
#pragma once
#include <string>
#include <vector>

#include "host/records/KtRSet.h"
#include "host/records/ZAdr.h"

struct SPersonalFields {
  std::string m_PersNr;
  std::string m_AdrNr;
  std::string m_Mnemo;
  std::string m_Fachgebiet;
  std::string m_Aktiv;
  std::string m_MdId;
  std::string m_Funktion;
  std::string m_Benutzer;
  std::string m_Tavro;  // "1": patients may book the physician online
};

template <class R>
void AddPersonalFields(std::vector<KtField>& fields, int part) {
  for (const KtField& f : {
           KT_TEXT(R, PersNr, part),
           KT_TEXT(R, AdrNr, part),
           KT_TEXT(R, Mnemo, part),
           KT_TEXT(R, Fachgebiet, part),
           KT_TEXT(R, Aktiv, part),
           KT_TEXT(R, MdId, part),
           KT_TEXT(R, Funktion, part),
           KT_TEXT(R, Benutzer, part),
           KT_TEXT(R, Tavro, part)})
    fields.push_back(f);
}

// Treating dentist, one record per validity start: staff key, mandants,
// dentist number (ZANR), physician number (LANR), active flag.
class CZLeb : public CKtRSet {
 public:
  explicit CZLeb(CKtDatabase& db = dbDatabase);
  // The practitioner the patient's record names, in the version valid today
  // (else its earliest). kKtNotFound when the patient or practitioner is missing.
  int GetByPatNr(const std::string& patNr);
  // The version of a practitioner valid at the date ("YYYYMMDD"): the
  // latest valid-from on or before it.
  int GetValid(const std::string& lebId, const std::string& date);
  // The physician number, blanks removed.
  std::string GetLANR() const;

  std::string m_LebId;
  std::string m_GueltigAb;
  std::string m_PersNr;
  std::string m_MdIdK;
  std::string m_MdIdP;
  std::string m_ZANr;
  std::string m_LANR;
  std::string m_Aktiv;
  std::string m_Fachgebiet;

  static const KtTable& Description();
};

// Staff member: address, short name, field, active flag, mandant, user name.
class CZPersonal : public CKtRSet, public SPersonalFields {
 public:
  explicit CZPersonal(CKtDatabase& db = dbDatabase);

  static const KtTable& Description();
};

// Staff member with address.
class CZPersonalAdr : public CKtRSet, public SPersonalFields, public SAdrFields {
 public:
  explicit CZPersonalAdr(CKtDatabase& db = dbDatabase);

  static const KtTable& Description();
};
