// Insurance records: CZVDesc (a patient's insurance), CZKTraeger (cost bearers),
// CZMoxKas (the suite's insurer list).
#pragma once
#include <string>
#include <vector>

#include "host/records/KtRSet.h"
#include "host/records/EGKVersichertenstammdaten.h"

// Insurance descriptor of a patient: validity, insurer, insured number and
// status, card kind and read date, stored card data; private insurer fields.
class CZVDesc : public CKtRSet {
 public:
  explicit CZVDesc(CKtDatabase& db = dbDatabase);
  // True when the record stems from an electronic health card, i.e. it holds
  // the card's insured master data (m_EGKDaten, see EGKVersichertenstammdaten.h).
  bool IsEGK() const;
  bool IsPrivat() const { return m_Privat == "1"; }
  // Decodes m_EGKDaten; false when the record holds none.
  bool GetEGKDaten(SEGKVersichertenstammdaten& out) const;
  // The patient's insurance valid at the date ("YYYYMMDD", empty: today):
  // valid from on or before it and valid to empty or on or after it; of
  // several the latest valid-from. Mode 0 finds only such a record; mode 2
  // falls back to the patient's most recent record. Next walks the others.
  int FindMatching(const std::string& patNr, const std::string& date, int mode);
  // True when the institution code belongs to the other cost bearers (not a
  // statutory health insurer): every code whose class, its first two
  // digits, is not "10", an empty code included.
  static bool IsIKSonst(const std::string& ik);

  std::string m_PatNr;
  std::string m_LfdNr;
  std::string m_GueltigAb;
  std::string m_GueltigBis;
  std::string m_KasNr;
  std::string m_KasName;
  std::string m_IkNummer;
  std::string m_VersNr;
  std::string m_VStatus;
  std::string m_VersArt;
  std::string m_PersGruppe;
  std::string m_KartenArt;
  std::string m_EinleseDatum;
  std::string m_KartenDaten;
  std::string m_EGKDaten;
  std::string m_Privat;
  std::string m_PKVKASNAME;
  std::string m_PKVKASNR;

  static const KtTable& Description();
};

// Cost bearer (insurer) master record: institution code, names, address,
// KIM address, EBZ participation.
class CZKTraeger : public CKtRSet {
 public:
  explicit CZKTraeger(CKtDatabase& db = dbDatabase);

  std::string m_IkNummer;
  std::string m_KasNr;
  std::string m_Name;
  std::string m_KurzName;
  std::string m_Strasse;
  std::string m_PLZ;
  std::string m_Ort;
  std::string m_KimAdresse;
  std::string m_EBZTeilnahme;
  std::string m_Kategorie;

  static const KtTable& Description();
};

// Insurer of the suite own insurer list.
class CZMoxKas : public CKtRSet {
 public:
  explicit CZMoxKas(CKtDatabase& db = dbDatabase);

  std::string m_KasNr;
  std::string m_IkNummer;
  std::string m_Name;
  std::string m_KasArt;
  std::string m_Ort;
  std::string m_GueltigAb;

  static const KtTable& Description();
};
