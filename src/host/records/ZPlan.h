// Plan records: CZPlan, CZEBZ (EBZ history), CZLBlock (orthodontic blocks).
#pragma once
#include <string>
#include <vector>

#include "host/records/KtRSet.h"

// Treatment plan: kind code, treating dentist, amount, EBZ status, lock and dates.
class CZPlan : public CKtRSet {
 public:
  explicit CZPlan(CKtDatabase& db = dbDatabase);
  // The plan's EBZ status character ("b", "c", "d", "l", "e"; blank: none).
  // Setters change the record only; the caller stores it.
  void SetEBZStatus(char status) { m_EBZStatus = std::string(1, status); }
  char GetEBZStatus() const { return m_EBZStatus.empty() ? ' ' : m_EBZStatus[0]; }
  void SetEBZSendedatum(const std::string& date) { m_EBZSendedatum = date; }
  void SetEBZAntwortdatum(const std::string& date) { m_EBZAntwortdatum = date; }
  void SetEBZLock(const std::string& lock) { m_EBZLock = lock; }
  const std::string& GetEBZLock() const { return m_EBZLock; }
  void SetPARCPTdatum(const std::string& date) { m_PARCPTDatum = date; }

  std::string m_PatNr;
  std::string m_LfdPlan;
  std::string m_PlanArt;
  std::string m_LebId;
  std::string m_MdId;
  std::string m_Datum;
  std::string m_Bezeichnung;
  CDBetrag m_Betrag;
  std::string m_EBZStatus;
  std::string m_EBZSendedatum;
  std::string m_EBZAntwortdatum;
  std::string m_EBZLock;
  std::string m_AntragsNummer;
  std::string m_PARCPTDatum;      // periodontal check date (type "4")
  std::string m_AntragsDatum;     // date the application was transmitted
  std::string m_AntragsStatus;    // "1" applied for, "2" orthodontic plan applied for
  std::string m_KFOAntragsDatum;  // application date of an orthodontic plan (type "n")

  static const KtTable& Description();
};

// One EBZ history line of a plan, keyed by patient, plan and sequence.
class CZEBZ : public CKtRSet {
 public:
  explicit CZEBZ(CKtDatabase& db = dbDatabase);
  void SetAntragsNummer(const std::string& v) { m_AntragsNummer = v; }
  void SetIkNummer(const std::string& v) { m_IkNummer = v; }
  void SetPid(const std::string& v) { m_Pid = v; }
  void SetErhaltTime(const std::string& v) { m_ErhaltTime = v; }
  void SetStoerung(const std::string& v) { m_Stoerung = v; }
  void SetKasBehWechsel(const std::string& v) { m_KasBehWechsel = v; }
  const std::string& GetAntragsNummer() const { return m_AntragsNummer; }
  const std::string& GetIkNummer() const { return m_IkNummer; }
  const std::string& GetPid() const { return m_Pid; }
  const std::string& GetErhaltTime() const { return m_ErhaltTime; }
  const std::string& GetStoerung() const { return m_Stoerung; }
  const std::string& GetKasBehWechsel() const { return m_KasBehWechsel; }

  std::string m_PatNr;
  std::string m_LfdPlan;
  std::string m_LfdNr;
  std::string m_Datum;
  std::string m_SignaturDatum;
  std::string m_SendeDatum;
  std::string m_DokumentDatum;
  std::string m_Art;
  std::string m_Bezug;
  std::string m_AntwortKz;
  std::string m_AntragsNummer;
  std::string m_IkNummer;
  std::string m_Pid;
  std::string m_ErhaltTime;
  std::string m_Stoerung;
  std::string m_KasBehWechsel;

  static const KtTable& Description();
};

// Orthodontic treatment block of a plan.
class CZLBlock : public CKtRSet {
 public:
  explicit CZLBlock(CKtDatabase& db = dbDatabase);

  std::string m_PatNr;
  std::string m_LfdPlan;
  std::string m_LfdLBlock;
  std::string m_LebId;
  std::string m_Datum;
  std::string m_Art;
  std::string m_Bezeichnung;
  CDBetrag m_Betrag;

  static const KtTable& Description();
};
