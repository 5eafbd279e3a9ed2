/*
 * Fills the Mox-Kranio parameter file from the read-only practice database and reads the program's
 * diagnosis lines back. WriteKranioParameters deletes the old file, then WritePatient,
 * WriteClients and WriteDoctors read their records and pass keys through one ParamWriter. That
 * writer writes each key at once and remembers whether any write failed. Active clients and
 * doctors get numbered sections (praxis1, doctor1, ...) plus a count key in a plain section.
 * ReadDiagnoses takes one snapshot of the file and walks diag1, diag2, ... until the first empty
 * value.
 */
#include "imaging/ceph/KranioParameter.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "compat/PathMap.h"
#include "compat/Profile.h"
#include "host/KtDate.h"
#include "host/Paths.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPat.h"
#include "host/records/ZPersonal.h"
#include "host/records/ZPraxis.h"
#include "imaging/vddsmedia/TransferFile.h"

namespace imaging::ceph {
namespace {

// A 256-byte buffer less its NUL; longer diagnosis lines are cut to this length.
constexpr size_t kMaxDiagnosisLength = 255;

// Keys are written one by one with the profile functions, in order. CR, LF
// and NUL in a value become blanks, so a record field stays one value.
class ParamWriter {
 public:
  explicit ParamWriter(std::string file) : m_file(std::move(file)) {}
  void Put(const std::string& section, const char* key, const std::string& value) {
    // The write comes before && m_ok, so every key is still attempted after a failure, while one
    // failed write keeps Ok false for good.
    m_ok = compat::WritePrivateProfileString(section.c_str(), key, TransferValue(value).c_str(), m_file.c_str()) &&
           m_ok;
  }
  bool Ok() const { return m_ok; }

 private:
  std::string m_file;
  bool m_ok = true;
};

// A record by exact first key; a "from" read would meet the next record
// when the wanted one is missing.
template <typename Record>
bool ReadExact(Record& record) {
  return record.GetByK1(kKtExact) == kKtOk;
}

bool ReadAddress(const std::string& number, CZAdr& adr) {
  // An empty number means there is no address, so no lookup is made.
  if (number.empty()) return false;
  adr.ClearKey();
  adr.m_AdrNr = number;
  return ReadExact(adr);
}

// The name of the patient's practitioner when the staff member is active.
std::string PatientDoctor(const std::string& patientNumber) {
  CZLeb leb(dbDatabaseRO);
  // With no practitioner link, a missing staff record or an inactive one, the doctor value is
  // empty and is still written.
  if (leb.GetByPatNr(patientNumber) != kKtOk) return {};
  CZPersonalAdr person(dbDatabaseRO);
  person.ClearKey();
  person.m_PersNr = leb.m_PersNr;
  return ReadExact(person) && person.m_Aktiv == "1" ? person.m_Name : std::string();
}

void WritePatient(ParamWriter& out, const std::string& patientNumber) {
  const std::string s = "patient";
  CZPatAdr pat(dbDatabaseRO);
  pat.ClearKey();
  pat.m_PatNr = patientNumber;
  // A missing patient leaves out every patient key except ethnic, which is written as 0 in every
  // case.
  if (ReadExact(pat)) {
    out.Put(s, "patnumstr", pat.m_PatNr);
    out.Put(s, "surname", pat.m_Name);
    out.Put(s, "firstname", pat.m_Vorname);
    out.Put(s, "birthday", Db2Date(pat.m_GebDatum));
    out.Put(s, "doctor", PatientDoctor(patientNumber));
    CZAdr adr(dbDatabaseRO);
    // Sex is written only when the address is found: 1 for f, 0 for any other value.
    if (ReadAddress(pat.m_AdrNr, adr)) out.Put(s, "sex", adr.m_Geschlecht == "f" ? "1" : "0");
  }
  out.Put(s, "ethnic", "0");
}

void WriteClientAddress(ParamWriter& out, const std::string& s, const CZAdr& a) {
  // The address name is written twice, as Name and Envelope1.
  const std::pair<const char*, const std::string*> keys[] = {
      {"Name", &a.m_Name},          {"Telecom1", &a.m_TelGeschaeft}, {"Telecom2", &a.m_Fax},
      {"Telecom3", &a.m_TelMobil},  {"Telecom5", &a.m_EMail},        {"Envelope1", &a.m_Name},
      {"Envelope2", &a.m_Name2},    {"Envelope3", &a.m_Postfach},    {"Str", &a.m_Strasse},
      {"Land", &a.m_Land},          {"Postcode", &a.m_PLZ},          {"City", &a.m_Ort}};
  for (const auto& [key, value] : keys) out.Put(s, key, *value);
}

void WriteClientBank(ParamWriter& out, const std::string& s, const std::string& bankNumber) {
  if (bankNumber.empty()) return;
  CZBank bank(dbDatabaseRO);
  bank.ClearKey();
  bank.m_BankNr = bankNumber;
  CZAdr holder(dbDatabaseRO);
  // Both the bank and its holder's address must exist, or no bank keys are written.
  if (!ReadExact(bank) || !ReadAddress(bank.m_AdrNr, holder)) return;
  out.Put(s, "BankCode", bank.m_BLZ);
  out.Put(s, "BankAccount", bank.m_KontoNr);
  out.Put(s, "Institute", bank.m_Institut);
  // An empty holder falls back to the name on the holder's address.
  out.Put(s, "BankAccHolder", bank.m_Inhaber.empty() ? holder.m_Name : bank.m_Inhaber);
  out.Put(s, "BIC", bank.m_BIC);
  out.Put(s, "IBAN", bank.m_IBAN);
}

void WriteClients(ParamWriter& out) {
  CZMandant client(dbDatabaseRO);
  client.ClearAll();
  int count = 0;
  // Walks the client records from the first one. Only active clients get a section, numbered by
  // count, so inactive ones leave no gaps: active third and fifth records become praxis1 and
  // praxis2.
  for (int st = client.GetByK1(kKtFrom); st == kKtOk; st = client.Next()) {
    if (client.m_Aktiv != "1") continue;
    const std::string s = "praxis" + std::to_string(++count);
    out.Put(s, "MdId", client.m_MdId);
    out.Put(s, "Field", client.m_Fachgebiet);
    CZPraxis praxis(dbDatabaseRO);
    praxis.ClearKey();
    praxis.m_PraxisId = client.m_PraxisId;
    if (ReadExact(praxis)) {
      out.Put(s, "KzvAbrNr", praxis.m_KZVAbrNr);
      out.Put(s, "Kzv", praxis.m_KZV);
    }
    CZAdr adr(dbDatabaseRO);
    if (ReadAddress(client.m_AdrNr, adr)) WriteClientAddress(out, s, adr);
    WriteClientBank(out, s, client.m_BankNr);
  }
  // The count is written even when it is zero, so a reader knows how many praxisN sections to
  // expect.
  out.Put("praxis", "count", std::to_string(count));
}

void WriteStaff(ParamWriter& out, const std::string& s, const std::string& persNr) {
  CZPersonalAdr person(dbDatabaseRO);
  person.ClearKey();
  person.m_PersNr = persNr;
  // A missing or inactive staff member leaves the doctor section with only its three practitioner
  // ids.
  if (!ReadExact(person) || person.m_Aktiv != "1") return;
  out.Put(s, "Mnemo", person.m_Mnemo);
  out.Put(s, "Field", person.m_Fachgebiet);
  out.Put(s, "Name", person.m_Name);
  out.Put(s, "FirstName", person.m_Vorname);
  out.Put(s, "NameAffix", person.m_NamensZusatz);
  out.Put(s, "Title", person.m_Titel);
  out.Put(s, "Birthday", Db2Date(person.m_GebDatum));
}

void WriteDoctors(ParamWriter& out) {
  CZLeb leb(dbDatabaseRO);
  leb.ClearAll();
  std::set<std::string> written;
  int count = 0;
  for (int st = leb.GetByK1(kKtFrom); st == kKtOk; st = leb.Next()) {
    // A staff member with several active practitioner records gets one section, from the first
    // record met.
    if (leb.m_Aktiv != "1" || written.count(leb.m_PersNr)) continue;
    written.insert(leb.m_PersNr);
    const std::string s = "doctor" + std::to_string(++count);
    out.Put(s, "LebId", leb.m_LebId);
    out.Put(s, "MdIdK", leb.m_MdIdK);
    out.Put(s, "MdIdP", leb.m_MdIdP);
    WriteStaff(out, s, leb.m_PersNr);
  }
  out.Put("doctor", "count", std::to_string(count));
}

}  // namespace

// The temporary path and the file name are joined without adding a separator.
std::string KranioParameterFile() { return GetMoxTempPath() + "MoxKR.ini"; }

bool WriteKranioParameters(const std::string& file, const std::string& patientNumber, bool withDiagnoses) {
  std::error_code ec;
  auto native = compat::MapPath(file);
  // Errors are ignored. The delete matters because key-by-key writes would leave stale keys from
  // an earlier file in place.
  std::filesystem::remove(native, ec);
  std::filesystem::create_directories(native.parent_path(), ec);
  // This check comes after the old file is removed, so a closed database leaves no stale
  // parameters behind.
  if (!dbDatabaseRO.IsOpen()) return false;
  ParamWriter out(file);
  WritePatient(out, patientNumber);
  WriteClients(out);
  WriteDoctors(out);
  // ReturnDiag is written only when diagnoses are wanted; otherwise the key is absent.
  if (withDiagnoses) out.Put("diag", "ReturnDiag", "1");
  return out.Ok();
}

// The file is read once: a read per key would cost the square of its size.
void ReadDiagnoses(const std::string& file, std::vector<std::string>& diagnoses) {
  const compat::profile::Snapshot parameters(file);
  for (int n = 1;; ++n) {
    std::string line = parameters.ReadString("diag", "diag" + std::to_string(n));
    // As a 256-byte buffer of the profile functions takes it.
    line.resize(std::min({line.find('\0'), kMaxDiagnosisLength, line.size()}));
    // The first empty diagN ends the list, so any later lines after a gap are not read.
    if (line.empty()) return;
    diagnoses.push_back(std::move(line));
  }
}

}  // namespace imaging::ceph
