// Treatment records: CZBeh, CZABefund, CZGO (fee schedule), CZFreiText.
#pragma once
#include <string>
#include <vector>

#include "host/records/KtRSet.h"

// Treatment entry: date, tooth, fee code, count, practitioner, amount; the
// line's kind (empty for a fee entry, "k" for a comment line), the plan it
// belongs to and the user who wrote it.
class CZBeh : public CKtRSet {
 public:
  explicit CZBeh(CKtDatabase& db = dbDatabase);

  std::string m_PatNr;
  std::string m_Datum;
  std::string m_LfdNr;
  std::string m_Zahn;
  std::string m_Leistung;
  long m_Anzahl = 0;
  std::string m_LebId;
  std::string m_Text;
  CDBetrag m_Betrag;
  std::string m_Art;
  std::string m_PlanNr;
  std::string m_Benutzer;

  static const KtTable& Description();
};

// Findings entry of a patient.
class CZABefund : public CKtRSet {
 public:
  explicit CZABefund(CKtDatabase& db = dbDatabase);

  std::string m_PatNr;
  std::string m_Datum;
  std::string m_LfdNr;
  std::string m_Art;
  std::string m_Befund;
  std::string m_Text;

  static const KtTable& Description();
};

// Fee-schedule entry: schedule, number, validity, points, amount, VAT key.
class CZGO : public CKtRSet {
 public:
  explicit CZGO(CKtDatabase& db = dbDatabase);
  // The VAT key current at the date ("YYYYMMDD") for a regular key: the
  // reduced rates of the second half of 2020 ("19" -> "16", "7" -> "5"),
  // otherwise the key itself.
  static std::string UStKeyHack(const std::string& ustKey, const std::string& date);

  std::string m_GOArt;
  std::string m_Nummer;
  std::string m_GueltigAb;
  std::string m_Text;
  long m_Punkte = 0;
  CDBetrag m_Betrag;
  std::string m_UStKey;

  static const KtTable& Description();
};

// Free text of a kind and short name.
class CZFreiText : public CKtRSet {
 public:
  explicit CZFreiText(CKtDatabase& db = dbDatabase);

  std::string m_Art;
  std::string m_Kuerzel;
  std::string m_LfdNr;
  std::string m_Text;

  static const KtTable& Description();
};
