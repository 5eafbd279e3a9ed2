/*
 * Builds the ordered key list of a VDDS-media PATIENT section from the read-only practice
 * database, and cleans values for the transfer file. ReadPatientKeys looks up the patient and adds
 * the personal keys, then the insurance keys, the employer and the doctor. Small helpers map sex,
 * salutation and the patient-number switch. Pat2VDDSmedia writes the list to a file, and
 * FillPatientBlock copies it into a CVddsMedia.
 */
#include "imaging/vddsmedia/TransferFile.h"

#include <cstdlib>

#include "compat/PathMap.h"
#include "frame/WorkstationSwitch.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPat.h"
#include "host/records/ZPersonal.h"
#include "host/records/ZPools.h"
#include "host/records/ZVDesc.h"
#include "imaging/vddsmedia/VddsMmi.h"
#include "support/CodePage.h"
#include "support/Atoi.h"

namespace imaging {
namespace {

// Only leading blanks are removed: "  0042" becomes "0042", and an all-blank text becomes empty.
std::string TrimLeft(const std::string& text) {
  size_t b = text.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : text.substr(b);
}

// "vddslpatnr" gives the default; the first entry from group 321 on whose
// name is the program key's first ten characters overrides it per program.
bool PatientNumberSwitch(const std::string& programKey) {
  CZParPool pool(dbDatabaseRO);
  std::string value;
  // The default is on only when the stored value is exactly "1".
  bool on = pool.RestoreParam(0, "vddslpatnr", value) && value == "1";
  pool.ClearAll();
  // The search key is cleared so that the From search starts at the first record of group 321;
  // Next then walks on from there.
  pool.m_Gruppe = CZParPool::FormatGruppe(321);
  if (pool.GetByK1(kKtFrom) != kKtOk) return on;
  // Names are compared on the key's first ten characters, e.g. "DUERR_DBSWIN" against
  // "DUERR_DBSW". A shorter key is used whole.
  std::string name = programKey.substr(0, 10);
  do {
    if (compat::NamesEqualNoCase(pool.m_Kuerzel, name)) return support::Atoi(pool.m_Wert) != 0;
  } while (pool.Next() == kKtOk);
  return on;
}

// Only m, f and d map, with f becoming W; any other text gives an empty SEX value.
std::string SexLetter(const std::string& sex) {
  if (sex == "m") return "M";
  if (sex == "f") return "W";
  if (sex == "d") return "D";
  return {};
}

std::string SalutationDigit(const std::string& salutation) {
  // A salutation that merely contains "Herr" gives 1. "Frau" and "Fräulein" must match whole, so
  // "Frau Dr." gives no digit.
  if (salutation.find("Herr") != std::string::npos) return "1";
  if (salutation == "Frau") return "2";
  if (salutation == support::Ansi("Fräulein")) return "3";
  return {};
}

}  // namespace

std::string TransferValue(const std::string& value) {
  std::string out = value;
  for (char& c : out)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  return out;
}

void InsuranceKeys(const CZVDesc& desc, TransferKeys& keys) {
  if (desc.IsPrivat()) {
    keys.emplace_back("INSURANCESTATUS", "P");
    keys.emplace_back("INSURANCE", desc.m_PKVKASNAME);
    keys.emplace_back("INSURANCENUMBER", desc.m_PKVKASNR);
  } else {
    const std::string& st = desc.m_VStatus;
    // Status 5 maps to R and 3 to F; any other status maps to M.
    keys.emplace_back("INSURANCESTATUS", st == "5" ? "R" : st == "3" ? "F" : "M");
    keys.emplace_back("INSURANCE", desc.m_KasName);
    keys.emplace_back("INSURANCENUMBER", desc.m_KasNr);
  }
  keys.emplace_back("POLICYNUMBER", desc.m_VersNr);
  SEGKVersichertenstammdaten card;
  // INSURANCEID is added only for an eGK descriptor whose card data can be parsed.
  if (desc.IsEGK() && StringToEGKVersichertenstammdaten(desc.m_EGKDaten, card))
    keys.emplace_back("INSURANCEID", card.m_Versicherten_ID);
}

bool ReadPatientKeys(const std::string& patientNumber, const std::string& programKey, TransferKeys& keys,
                     size_t& personalKeys) {
  if (!dbDatabaseRO.IsOpen()) return false;
  CZPatAdr pat(dbDatabaseRO);
  pat.SetForwardOnly(true);
  pat.ClearKey();
  pat.m_PatNr = patientNumber;
  // keys is cleared only after the patient is found, so on false the caller's vector keeps its old
  // contents.
  if (pat.GetByK1(kKtExact) != kKtOk) return false;

  // A name prefix goes before the name, e.g. "von" and "Berg" give "von Berg". The prefix also
  // stands alone as NAMEADDON.
  std::string lastName = pat.m_NamensVorsatz.empty() ? pat.m_Name : pat.m_NamensVorsatz + " " + pat.m_Name;
  std::string sex = SexLetter(pat.m_Geschlecht);
  std::string salutation = SalutationDigit(pat.m_Anrede);
  // Workstation switch "wstrntm" chooses dbMdId instead of dbPraxisId for PRXNR.
  bool useMandant = frame::IsWorkstationSwitchOn("wstrntm");
  bool useLfdNr = PatientNumberSwitch(programKey);

  keys.clear();
  keys.emplace_back("PVS", kVddsPvsId);
  keys.emplace_back("BVS", programKey);
  keys.emplace_back("PRXNR", TrimLeft(useMandant ? dbMdId : dbPraxisId));
  // The running number replaces the patient number only when the switch is on and the running
  // number is set.
  keys.emplace_back("PATID", TrimLeft(useLfdNr && !pat.m_LfdNr.empty() ? pat.m_LfdNr : patientNumber));
  keys.emplace_back("LASTNAME", lastName);
  keys.emplace_back("FIRSTNAME", pat.m_Vorname);
  keys.emplace_back("TITLE", pat.m_Titel);
  keys.emplace_back("NAMEADDON", pat.m_NamensVorsatz);
  keys.emplace_back("BIRTHDAY", pat.m_GebDatum);
  keys.emplace_back("SEX", sex);
  // SALUTATION is left out when no digit applies, while SEX is written even when it is empty.
  if (!salutation.empty()) keys.emplace_back("SALUTATION", salutation);
  keys.emplace_back("STREET", pat.m_Strasse);
  keys.emplace_back("CITY", pat.m_Ort);
  keys.emplace_back("ZIP", pat.m_PLZ);
  keys.emplace_back("COUNTRY", pat.m_Land);
  keys.emplace_back("PROFESSION", pat.m_Beruf);
  keys.emplace_back("HOMEPHONE", pat.GetRufNummer(0));
  keys.emplace_back("WORKPHONE", pat.GetRufNummer(1));
  keys.emplace_back("CELLULAR", pat.GetRufNummer(2));
  keys.emplace_back("EMAIL", pat.GetEMail());
  // The personal block holds 19 keys, or 20 with SALUTATION.
  personalKeys = keys.size();

  CZVDesc desc(dbDatabaseRO);
  // Insurance, employer and doctor keys are each added only when their records are found. Their
  // absence never makes the call fail.
  if (desc.FindMatching(patientNumber, "", kKtExact) == kKtOk) InsuranceKeys(desc, keys);
  if (!pat.m_ArbgAdrNr.empty()) {
    CZAdr employer(dbDatabaseRO);
    employer.ClearKey();
    employer.m_AdrNr = pat.m_ArbgAdrNr;
    if (employer.GetByK1(kKtExact) == kKtOk) keys.emplace_back("EMPLOYER", employer.m_Name);
  }
  if (!pat.m_LebId.empty()) {
    CZLeb leb(dbDatabaseRO);
    // The doctor is reached through the patient's CZLeb record, whose staff number leads to the
    // person's full name.
    if (leb.GetByPatNr(patientNumber) == kKtOk) {
      CZPersonalAdr person(dbDatabaseRO);
      person.ClearKey();
      person.m_PersNr = leb.m_PersNr;
      if (person.GetByK1(kKtExact) == kKtOk) keys.emplace_back("DOCTOR", person.MakeFullName(0));
    }
  }
  return true;
}

}  // namespace imaging
