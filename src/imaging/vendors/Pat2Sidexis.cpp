// Pat2Sidexis: the patient into SIDEXIS's mailbox, then SIDEXIS started.
#include <filesystem>

#include "compat/PathMap.h"
#include "compat/posix/AtomicFile.h"
#include "host/audit/HandOff.h"
#include "host/ExportGuard.h"
#include "host/KtDate.h"
#include "host/ResourceMutex.h"
#include "host/Workstation.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPat.h"
#include "imaging/vendors/SidexisMailbox.h"
#include "imaging/vendors/VendorPatient.h"
#include "imaging/vendors/VendorPrograms.h"
#include "moxfremd/VendorImaging.h"

namespace {

using namespace imaging::vendors;

std::string SexLetter(const std::string& sex) {
  if (sex == "m") return "M";
  if (sex == "f") return "F";
  if (sex == "d") return "D";
  return {};
}

SidexisPatient FromRecord(const CZPatAdr& pat) {
  SidexisPatient p;
  p.surname = pat.m_Name;
  p.firstName = pat.m_Vorname;
  p.birthDate = Db2Date(pat.m_GebDatum);
  p.patientNumber = TrimBlanks(pat.m_PatNr);
  p.sex = SexLetter(pat.m_Geschlecht);
  p.shortName = TreatingShortName(pat);
  p.workstation = GetWorkstation();
  p.today = Db2Date(GetKtDate());
  std::string t = GetKtTime();
  p.time = t.substr(0, 2) + ":" + t.substr(2, 2) + ":" + t.substr(4, 2);
  return p;
}

// Both records in one append (O_APPEND: whoever else appends, they stay
// whole). SIDEXIS may run as another user of the practice, so the mailbox is
// opened to the owner's group; it is not made writable for everybody.
bool AppendToMailbox(const std::string& mailbox, const std::string& records) {
  auto path = compat::MapPath(mailbox);
  if (!compat::posix::AppendToFile(path, records)) return false;
  std::error_code ec;
  namespace fs = std::filesystem;
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write,
                  fs::perm_options::add, ec);
  return true;
}

}  // namespace

extern "C" bool Pat2Sidexis(const char* patientNumber) try {
  const std::string program = FindSidexis();
  const std::string mailbox = SidexisMailbox();
  if (program.empty() || mailbox.empty()) return false;
  CZPatAdr pat(dbDatabaseRO);
  if (!ReadPatient(dbDatabaseRO, patientNumber ? patientNumber : "", pat)) return false;
  CResourceMutex guard("Sidexis");
  if (!guard.Open(nullptr, ResourceInUseText("Sidexis"))) return false;
  std::string records = SidexisRecords(FromRecord(pat));
  if (records.empty()) return false;
  if (!host::audit::RecordHandOff({"SIDEXIS", "Pat2Sidexis", pat.m_PatNr, host::audit::kIdentity})) return false;
  if (!AppendToMailbox(mailbox, records)) return false;
  return StartAlone(program);
} MOX_EXPORT_CATCH("imaging", false)
