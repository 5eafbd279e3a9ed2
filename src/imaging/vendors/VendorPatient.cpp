#include "imaging/vendors/VendorPatient.h"

#include "compat/CommandLine.h"
#include "compat/Process.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPat.h"
#include "host/records/ZPersonal.h"
#include "imaging/vendors/SidexisMailbox.h"

namespace imaging::vendors {

bool ReadPatient(CKtDatabase& db, const std::string& patientNumber, CZPatAdr& pat) {
  if (!db.IsOpen()) return false;
  pat.SetForwardOnly(true);
  pat.ClearKey();
  pat.m_PatNr = patientNumber;
  return pat.GetByK1(kKtExact) == kKtOk;
}

std::string TrimBlanks(const std::string& text) {
  size_t b = text.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return text.substr(b, text.find_last_not_of(' ') - b + 1);
}

std::string TreatingShortName(const CZPatAdr& pat) {
  // A read "from" the practitioner's key meets the next practitioner when
  // the patient's one is missing (or the first one when the patient names
  // none): only the patient's own practitioner counts.
  if (pat.m_LebId.empty()) return {};
  CZLeb leb(dbDatabaseRO);
  leb.ClearKey();
  leb.m_LebId = pat.m_LebId;
  if (leb.GetByK1(kKtFrom) != kKtOk || leb.m_LebId != pat.m_LebId) return {};
  CZPersonalAdr person(dbDatabaseRO);
  person.ClearKey();
  person.m_PersNr = leb.m_PersNr;
  if (person.GetByK1(kKtExact) != kKtOk) return {};
  return PraktikerKurzname(person.m_Titel, person.m_Vorname, person.m_Name);
}

bool StartAlone(const std::string& program) {
  std::string commandLine = compat::QuoteProgram(program);
  return !commandLine.empty() && compat::WinExec(commandLine.c_str(), 5) > 31;
}

bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

}  // namespace imaging::vendors
