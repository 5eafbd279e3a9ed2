// Practice-level records: CZPraxis, CZMandant, CZMandantAdr, CZMoxSystem, CZBank.
#pragma once
#include <string>
#include <vector>

#include "host/records/KtRSet.h"
#include "host/records/ZAdr.h"

struct SMandantFields {
  std::string m_MdId;
  std::string m_PraxisId;
  std::string m_AdrNr;
  std::string m_BankNr;
  std::string m_AbrNr;
  std::string m_KZVNr;
  std::string m_Aktiv;
  std::string m_Fachgebiet;
  std::string m_Kuerzel;
};

template <class R>
void AddMandantFields(std::vector<KtField>& fields, int part) {
  for (const KtField& f : {
           KT_TEXT(R, MdId, part),
           KT_TEXT(R, PraxisId, part),
           KT_TEXT(R, AdrNr, part),
           KT_TEXT(R, BankNr, part),
           KT_TEXT(R, AbrNr, part),
           KT_TEXT(R, KZVNr, part),
           KT_TEXT(R, Aktiv, part),
           KT_TEXT(R, Fachgebiet, part),
           KT_TEXT(R, Kuerzel, part)})
    fields.push_back(f);
}

// Practice: address, association (KZV) and its billing number, ids of outside
// services, KIM address, platform data ("QUILONDATEN", six texts).
class CZPraxis : public CKtRSet {
 public:
  explicit CZPraxis(CKtDatabase& db = dbDatabase);
  // The six platform values in their order; false when none is set.
  bool GetQuilonDaten(std::vector<std::string>& values) const;
  // Sets the six values (missing ones empty) and stores the record (Rewrite).
  int SetQuilonDaten(const std::vector<std::string>& values);

  std::string m_PraxisId;
  std::string m_AdrNr;
  std::string m_Bezeichnung;
  std::string m_KZV;
  std::string m_KZVAbrNr;
  std::string m_BSNR;
  std::string m_ExternPraxisId;
  std::string m_GematikMandantId;
  std::string m_RAVIKV3LocationId;
  std::string m_KimAdresse;
  std::string m_QuilonDaten1;
  std::string m_QuilonDaten2;
  std::string m_QuilonDaten3;
  std::string m_QuilonDaten4;
  std::string m_QuilonDaten5;
  std::string m_QuilonDaten6;

  static const KtTable& Description();
};

// Mandant (billing entity, practice owner): practice, address, bank, billing
// number, association number, active flag.
class CZMandant : public CKtRSet, public SMandantFields {
 public:
  explicit CZMandant(CKtDatabase& db = dbDatabase);

  static const KtTable& Description();
};

// Mandant with address.
class CZMandantAdr : public CKtRSet, public SMandantFields, public SAdrFields {
 public:
  explicit CZMandantAdr(CKtDatabase& db = dbDatabase);

  static const KtTable& Description();
};

// The one system record (key "1"): customer number, current practice and
// mandant, installation flags ("1" = set), system-wide platform data.
class CZMoxSystem : public CKtRSet {
 public:
  explicit CZMoxSystem(CKtDatabase& db = dbDatabase);
  static constexpr const char* kSystemId = "1";
  bool GetQuilonDaten(std::vector<std::string>& values) const;
  int SetQuilonDaten(const std::vector<std::string>& values);

  std::string m_SystemId;
  std::string m_KundenNr;
  std::string m_PraxisId;
  std::string m_MdId;
  std::string m_QuilonGlobal;
  std::string m_Demoversion;
  std::string m_Schulversion;
  std::string m_QuilonDaten1;
  std::string m_QuilonDaten2;
  std::string m_QuilonDaten3;
  std::string m_QuilonDaten4;
  std::string m_QuilonDaten5;
  std::string m_QuilonDaten6;

  static const KtTable& Description();
};

// Bank account: holder address, bank code, account, IBAN, BIC, institute.
class CZBank : public CKtRSet {
 public:
  explicit CZBank(CKtDatabase& db = dbDatabase);

  std::string m_BankNr;
  std::string m_AdrNr;
  std::string m_BLZ;
  std::string m_KontoNr;
  std::string m_IBAN;
  std::string m_BIC;
  std::string m_Institut;
  std::string m_Inhaber;

  static const KtTable& Description();
};
