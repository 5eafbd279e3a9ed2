// Electronic treatment-plan applications (EBZ): the working record of one
// exchange with a patient's insurer.
//
// CEplanAntrag carries the document being written, the application number
// that ties a document to a patient and plan, the plan's history of sent and
// received documents (status lines stored as CZEBZ records), the plan's EBZ
// status and edit lock, and the version and validity rules of the procedure.
// Most operations are static and work on the stored records; an instance is
// made to write one document or for one send operation.
//
// Application number: 30 characters, blanks written as "0":
//   0..8 billing number, 9..12 "YYMM", 13..14 document code,
//   15..24 patient number, 25..27 plan number, 28..29 running number
//   (up to 60 an application, from 61 a notification).
//
// Every text is CP1252. Errors are results: bool, int codes (m_nError) or
// empty texts; failures the user must see are shown as message boxes.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "compat/Window.h"
#include "host/xml/CKtXMLWriter.h"

class CZMandant;
class CZPraxis;
class CZVDesc;

// One event in the EBZ history of a plan. Fifteen texts, in this order.
class CEBZStatusline {
 public:
  std::string m_sAntragsNummer;   // 1  application number (30 characters)
  std::string m_sDatum;           // 2  creation date "YYYYMMDD"
  std::string m_sSignaturDatum;   // 3  set when signed
  std::string m_sSendeDatum;      // 4  set when transmitted; blocks a second transmission
  std::string m_sDokumentDatum;   // 5  creation date of a received document
  std::string m_sIK;              // 6  institution code of the insurer
  std::string m_sPid;             // 7  person id of the signer; empty when none
  std::string m_sLfdNr;           // 8  sequence within the plan, three characters ("  1")
  std::string m_sArt;             // 9  "1" application, "2" notification, "3" answer, "4" error
  std::string m_sErhaltTime;      // 10 time of receipt
  std::string m_sBezug;           // 11 reference value of an application
  std::string m_sAntwortKz;       // 12 first character of the answer indicator ("1" approved)
  std::string m_sStoerung;        // 13 "1" went by post, "2" marked invalid, else empty
  std::string m_sReserve;         // 14 carried, not stored
  std::string m_sKasBehWechsel;   // 15 change of insurer or dentist

  static constexpr int kFieldCount = 15;
  // Field 1..15 in the order above; an empty text outside that range.
  const std::string& Field(int number) const;
};

// An insurer's answer document (ReadEBZAntwort). Texts CP1252.
class CEBZAntwort {
 public:
  std::string m_sVerarbeitungskennzeichen;
  std::string m_sAntragsnummer;      // "Antragsnummer_Mitteilungsnummer"
  std::string m_sAntwortkennzeichen; // "1" approved, "2" missing insurance, else rejected
  std::string m_sErlaeuterung;
  std::vector<std::string> m_Begruendungen;  // reason codes
  std::string m_sBegruendungstext;   // their texts from the free-text table "ebzgrund", joined by "\r\n"
  std::string m_sDatumEntscheidung;  // "Datum_der_Entscheidung"
  std::string m_sEndedatum;
  std::string m_sArt;                // "ZER" or "KFO" when the document has their block
  // dentures ("ZER")
  std::string m_sZuschusshoehe;
  std::string m_sHaertefall;
  std::string m_sSummeFestzuschuesse;
  std::vector<std::vector<std::string>> m_Befunde;  // "Befund_fuer_Festzuschuss": three texts each
  // orthodontics ("KFO")
  std::string m_sZuschussKFO;
  std::string m_sAnspruchsbeginn;
};

// An error document (ReadEBZFehler). Texts CP1252.
class CEBZFehler {
 public:
  std::string m_sAntragsnummer;
  std::string m_sFehlernummer;
  std::string m_sFehlertext;
  std::string m_sXPath;
};

// One entry of the participating-insurers list ("ikliste.txt").
struct versandliste {
  std::string m_sIK;      // code before "="
  std::string m_sName;    // text between "=" and "#"
  std::string m_sText;    // text after "#", UTF-8
};

class CEplanAntrag {
 public:
  CEplanAntrag();
  // Copies every member; the writer cannot take over a half-written
  // document, so a copy starts with an empty writer.
  CEplanAntrag(const CEplanAntrag& other);
  CEplanAntrag& operator=(const CEplanAntrag& other);
  virtual ~CEplanAntrag();

  // ---- members, in the order the host relies on ----
  bool m_bPreview = false;        // show the document instead of validating and storing it
  CKtXMLWriter m_xml;             // the document writer
  int m_nError = 0;               // error of the last FillAntrag, GetNewAntragsnummer or read; 0 none
  std::string m_sBezug;           // reference value, copied into an application's status line
  bool m_bHeaderFlag = true;      // cleared when a header is written
  std::string m_sIK;              // institution code of the receiving insurer
  std::string m_sVersion;         // logical version, dotted ("1.6.0")
  std::vector<CEBZStatusline> m_Status;  // status lines of the current plan (DoReadEBZ)
  std::map<std::string, int> m_BemaMap;  // admitted fee codes (value 1)

  // The version the host wants written; emptied by KasseNimmtTeil.
  static std::string m_sWantedVersion;

  // ---- application numbers ----

  // A new application number for the dentist (LebId) at the date
  // ("YYYYMMDD", empty: today) with document code, patient and plan number
  // and running number. Empty and m_nError 1 (practice owner missing),
  // 5 (dentist missing) or 6 (practice missing) on failure. bAsk: the host
  // may ask for missing data (this library never asks).
  std::string GetNewAntragsnummer(const std::string& lebId, const std::string& date, const std::string& dokArt,
                                  const std::string& patNr, const std::string& planNr, unsigned lfdNr,
                                  bool bAsk = false);
  // Running number + 1 ("%02u"); with a date also positions 9..12 = "YYMM".
  static std::string IncrementAntragsnummer(const std::string& antrag);
  static std::string IncrementAntragsnummer(const std::string& antrag, const std::string& date);
  // Running number - 1.
  static std::string DecrementAntragsnummer(const std::string& antrag);
  // The number brought up to the date and the current billing number of the
  // dentist; the old history record is removed when either changed.
  std::string RefreshAntragsnummer(const std::string& antrag, const std::string& date, const std::string& lebId);
  // Billing number of the dentist's practice owner; empty with m_nError 6, 5 or 1.
  std::string GetAbrechnungsnummer(const std::string& lebId);
  // The practice's association code (PatchKZVNr) and the first six digits
  // of the owner's billing number, right-aligned with "0".
  static std::string FormatAbrechNummer(const CZMandant& mandant, const CZPraxis& praxis);
  static std::string PatchKZVNr(const std::string& kzv);

  static std::string GetPatNrFromAntrag(const std::string& antrag);   // 15..24, leading "0" as blanks
  static std::string GetPlanNrFromAntrag(const std::string& antrag);  // 25..27, leading "0" as blanks
  // Patient and plan number of the application as the plan record stores them
  // (with or without leading blanks), so history lines sit beside their plan;
  // the numbers of the application itself when no such plan exists.
  static std::pair<std::string, std::string> GetPlanKeyFromAntrag(const std::string& antrag);
  // The same for numbers given with or without leading blanks ("1001", "1"):
  // the plan's stored key, else the numbers right-aligned (10 and 3 places)
  // as an application number would give them. Every reader and writer of
  // the history goes through this one look-up.
  static std::pair<std::string, std::string> GetPlanKey(const std::string& patNr, const std::string& planNr);
  static std::string GetDokArtFromAntrag(const std::string& antrag);  // 13..14
  static std::string GetLfdNrFromAntrag(const std::string& antrag);   // 28..29
  // Running number 61 and above.
  static bool IsMitteilungsNummer(const std::string& antrag);

  // ---- history ----

  // The plan's history in key order; without append the vector is cleared
  // first. Returns the number of lines read.
  static int DoReadEBZ(const std::string& patNr, const std::string& planNr, std::vector<CEBZStatusline>& lines,
                       bool bAppend = false);
  // Index of the last line of that number whose kind is one of `kinds`
  // (any kind when empty); appends a line with only that number when none.
  static size_t FindStatusLine(const std::string& antrag, std::vector<CEBZStatusline>& lines,
                               const std::string& kinds = {});
  // Updates the record of a line with sequence, or adds one with the next
  // sequence ("%3u", the plan's first "  1"; written into line.m_sLfdNr).
  static bool CreateOrUpdateEBZentry(const std::string& patNr, const std::string& planNr, CEBZStatusline& line);
  // CreateOrUpdateEBZentry with patient and plan number from the line's application number.
  static bool WriteStatus(CEBZStatusline& line);
  static bool RemoveEBZEntry(const std::string& patNr, const std::string& planNr, const std::string& antrag,
                             const std::string& lfdNr);
  // Removes the first application/notification record of that number.
  static bool ReplaceEBZEntry(const std::string& antrag);
  static bool HasEBZPlan(const std::string& patNr, const std::string& planNr);
  static std::string GetLastSendAntrag(const std::string& patNr, const std::string& planNr, std::string& ik,
                                       const std::string& kinds = "12");
  static std::string GetLastAcceptedAntrag(const std::string& patNr, const std::string& planNr);
  // True when the lines hold an application or notification of that number.
  static bool IstAntrag(const std::string& antrag, const std::vector<CEBZStatusline>& lines);
  static bool IsEBZUpdatePossible(const std::string& patNr, const std::string& planNr, const std::string& antrag);
  static std::string GetPrevAntragNr(const std::string& patNr, const std::string& planNr,
                                     const std::string& kinds = "12");
  static std::string GetPrevAntragNrIK(const std::string& patNr, const std::string& planNr, std::string& ik,
                                       const std::string& kinds = "12");
  // 1 approved (or sent by post), -1 not transmitted, -2 refused, -3 no
  // application, -4 transmitted without answer, -5 error message; text: the
  // state in words.
  static int GetAntragsStatus(const std::string& patNr, const std::string& planNr, const std::string& antrag,
                              std::string& text);

  // ---- plan status and lock ----

  // Events: 1 answer, 2 error, 3 delivered, 4 signed, 5 transmitted.
  // Returns the plan's status text ("" when the plan is missing).
  static std::string SetPlanMarker(const std::string& patNr, const std::string& planNr, int event,
                                   const std::string& antrag, bool bMitteilung);
  static bool ClearPLanMarker(const std::string& patNr, const std::string& planNr);
  // Lock text: workstation + instance ("  11"); clearing writes four blanks.
  static bool SetEBZLock(const std::string& patNr, const std::string& planNr, bool bClear = false);
  static std::string GetEBZLock(const std::string& patNr, const std::string& planNr);
  static bool HasEBZLock(const std::string& patNr, const std::string& planNr);
  static bool ClearEBZLock(const std::string& patNr, const std::string& planNr);
  static bool ClearMyEBZLock(const std::string& patNr, const std::string& planNr);

  // ---- versions, fee codes, insurer, dentist ----

  // Compact logical version valid today ("160", "200", ...).
  static std::string GetCurrentLogicVersion();
  // Compact version; refused versions show their message box.
  static bool IsValidEBZVersion(const std::string& version);
  // "1.6.0" <-> "160".
  static std::string DottedVersion(const std::string& version);
  static std::string CompactVersion(const std::string& version);
  void BuildBemaMap();
  bool IsValidEBZBemaLeistung(const std::string& code);
  // Whether the patient's insurer takes part; sets m_sIK.
  bool KasseNimmtTeil(const std::string& patNr, const std::string& lebId, const std::string& date, bool bAsk = false);
  // ZANR valid since "19800101"; "999999991" before 2023 or when empty.
  static std::string GetKZVDentistNumber(const std::string& lebId, const std::string& date = {});
  // Dentist number and practice owner of the dentist; false (m_nError 1)
  // when the owner is missing.
  bool ReadStempel(const std::string& lebId, const std::string& date, std::string& zaNr, CZMandant& mandant,
                   bool bAsk = false);
  // The insurance at the date, a recent card record of the same insurer preferred.
  static bool TryFindValidKarte(const std::string& patNr, const std::string& date, CZVDesc& vdesc);
  // The insurance valid at the date (else the most recent one).
  static bool GetActVStatus(const std::string& patNr, const std::string& date, CZVDesc& vdesc);
  // "ikliste.txt" of the data path.
  static bool ReadVersandliste(std::vector<versandliste>& list);

  // ---- document kinds and file names ----

  // "ZER" -> "ZE" ... "MIT" -> "MI"; empty for an unknown kind.
  static std::string DokArtFromNachrichtentyp(const std::string& typ);
  // Data path + "EBZ\" + patient number + "\" + first two of the code + "\"
  // ("UP" under "PA"). Empty when the patient number or code could leave the store.
  static std::string GetEBZStorePath(const std::string& patNr, const std::string& dokArt);
  // Store path of the application's patient and code + name.
  static std::string MakeEBZFileName(const std::string& antrag, const std::string& name);
  static std::string GetFileName(const std::string& path);  // without folder
  static std::string CutPath(const std::string& path);      // folder with its "\"

  // ---- the document (written by EplanAntragDocument.cpp) ----
  int FillAntrag(const std::string& patNr, const std::string& zaNr, const std::string& date,
                 const std::string& nachrichtentyp, const std::string& version);
  bool AntragsEnde(const std::string& fileName, const std::string& signerPid, const std::string& kasBehWechsel);
  std::string CreateEBZFileName(const std::string& unused, const std::string& antrag, const std::string& previewName);
  static std::string GetAntragsfile(const std::string& antrag);
  static std::string GetAntwortfile(const std::string& antrag);
  static std::string GetErrorfile(const std::string& antrag);
  static bool ShowXML(const std::string& dokArt, const std::string& fileName);
  static void SplitStrHnr(const std::string& line, std::string& strasse, std::string& hnr, std::string& zusatz);

  // ---- transport (EplanAntragSenden.cpp) ----
  // Signs and sends a stored application (file name "EEBZ0_<number>.xml",
  // with or without folder) to m_sIK; kind "MIT" for a notification.
  bool SendAntragwithKim(compat::HWND parent, const std::string& patNr, const std::string& planNr,
                         const std::string& file, const std::string& kind);
  bool ResendAntragwithKim(compat::HWND parent, const std::string& file, const std::string& ik,
                           const std::string& signerPid, const std::string& art);
  bool OnlySignAntrag(compat::HWND parent, const std::string& patNr, const std::string& planNr,
                      const std::string& file, const std::string& kind);
  // The signed container is stored as store path + name + ".p7s"; its name in `signedFile`.
  bool SignAntragFile(compat::HWND parent, const std::string& patNr, const std::string& planNr,
                      const std::string& file, const std::string& kind, std::string& signedFile, bool progress);
  // 1 sent, 2 cancelled, -1 failed, -2 no receiving address, -99 no service code
  // (-3 when the KIM address is unknown: nothing was handed to the module).
  int KimTransport(void* progress, const std::string& patNr, const std::string& dokArt, const std::string& ik,
                   const std::string& fileName, const std::string& signedFile);
  // The history kind of a document sent as `kind`: "2" (notification) for
  // "MIT", else "1" (application).
  static std::string SetEBZDokArt(const std::string& kind);
  // The KIM service code of the document code at the dotted version; 0 when none.
  static int GetServiceCode(const std::string& dottedVersion, const std::string& dokArt);
  // Registry HKLM Software\Kelto\Mox "MoxKimSim" > 0.
  static bool IsKIMSimulationActive();
  // The signer id of the dentist (LebId) for the telematics module: the
  // person id of the dentist record; empty when none.
  static std::string GetPid4Kim(const std::string& lebId);
  // The dentists that can sign: (person id, dentist number) of each active one.
  static std::vector<std::pair<std::string, std::string>> DoGetSigPid();

  // ---- received documents (EplanAntragAntwort.cpp, EplanAntragEmpfang.cpp) ----
  // 0, or 7 not XML, 8 root not "Nutzdaten", 9 no "Antwort", 12 empty, missing or too large.
  int ReadEBZAntwort(const std::string& file, CEBZAntwort& antwort);
  // 0, or 11 not XML, 10 wrong root, 9 no "Fehlernachricht", 12 empty, missing or too large.
  int ReadEBZFehler(const std::string& file, CEBZFehler& fehler);
  void EBZDisplayFehler(const std::string& file);
  // To the treatment-entry window (message 1099) when it shows the patient,
  // else as comment lines into the treatment record.
  void Kommentieren(const std::string& patNr, const std::string& planNr, const std::string& lebId,
                    const std::string& comment);
  // Stores a received document as target + "_" + date + time + ".xml" and
  // records it in the plan's history; kind 1 answer, 2 error. The stored name, empty on failure.
  static std::string StoreReceivedXML(const std::string& target, const std::string& patNr, const std::string& planNr,
                                      const std::string& text, int kind);
  // An answer arrived for an application that was stored but, by its line,
  // never sent: the line gets the disturbance note "1" and is recorded
  // again. False when the line is no such record or cannot be written.
  static bool SetStoerfall(const std::string& patNr, const std::string& planNr, const CEBZStatusline& application);
  // "genehmigt (75%)", "fehlende Versicherung", "abgelehnt" for indicator and subsidy code.
  static std::string AntwortText(const std::string& kennzeichen, const std::string& zuschuss);
  // The practice's KIM address from the telematics module; "XXX" when none
  // (implemented with the document).
  static std::string GetKimMailAdr();
};
