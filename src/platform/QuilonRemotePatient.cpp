/*
 * Turns one patient's master data into the platform's remote-patient form and decides which
 * patients are sent. kFields names every patient field once, in output order, through a member
 * pointer, so the streamed JSON entry and the parameter-tree node are built from the same table.
 * TakesPart filters patients by status, participation, birth date and change date. ReadMasterData
 * fills SPatientMasterData through the data library, using the insurance valid on the given day.
 */
#include "platform/QuilonRemotePatient.h"

#include "host/KtText.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZAdr.h"
#include "host/records/ZPat.h"
#include "host/records/ZVDesc.h"
#include "support/JsonStream.h"

namespace platform::quilon {
namespace {

// The remote-patient fields in the order they are written.
struct Field {
  const char* name;
  std::string SPatientMasterData::*member;
};
// A field added here appears in both output forms. "patientId" and "patientAisNumber" both read
// m_PatientId, so its value goes out twice, once under each name.
constexpr Field kFields[] = {
    {"qlPatientUid", &SPatientMasterData::m_QlPatientUid},
    {"qlPatientNumber", &SPatientMasterData::m_QlPatientNumber},
    {"firstName", &SPatientMasterData::m_FirstName},
    {"lastName", &SPatientMasterData::m_LastName},
    {"nameAffix", &SPatientMasterData::m_NameAffix},
    {"dayOfBirth", &SPatientMasterData::m_DayOfBirth},
    {"title", &SPatientMasterData::m_Title},
    {"streetAndStreetNumber", &SPatientMasterData::m_StreetAndStreetNumber},
    {"streetName", &SPatientMasterData::m_StreetName},
    {"streetFlatNumber", &SPatientMasterData::m_StreetFlatNumber},
    {"postalCode", &SPatientMasterData::m_PostalCode},
    {"city", &SPatientMasterData::m_City},
    {"countryCode", &SPatientMasterData::m_CountryCode},
    {"state", &SPatientMasterData::m_State},
    {"addressEnhancement", &SPatientMasterData::m_AddressEnhancement},
    {"formOfAddress", &SPatientMasterData::m_FormOfAddress},
    {"nationality", &SPatientMasterData::m_Nationality},
    {"sex", &SPatientMasterData::m_Sex},
    {"emailAddress", &SPatientMasterData::m_EmailAddress},
    {"phoneNumber", &SPatientMasterData::m_PhoneNumber},
    {"mobileNumber", &SPatientMasterData::m_MobileNumber},
    {"phoneOffice", &SPatientMasterData::m_PhoneOffice},
    {"faxNumber", &SPatientMasterData::m_FaxNumber},
    {"insurantId", &SPatientMasterData::m_InsurantId},
    {"insuranceCompanyId", &SPatientMasterData::m_InsuranceCompanyId},
    {"insuranceCompanyName", &SPatientMasterData::m_InsuranceCompanyName},
    {"insurantType", &SPatientMasterData::m_InsurantType},
    {"kindOfInsurance", &SPatientMasterData::m_KindOfInsurance},
    {"regionalUniqueInsurantNumber", &SPatientMasterData::m_RegionalUniqueInsurantNumber},
    {"patientId", &SPatientMasterData::m_PatientId},
    {"patientAisNumber", &SPatientMasterData::m_PatientId},
    {"deceased", &SPatientMasterData::m_Deceased},
    {"nameSuffix", &SPatientMasterData::m_NameSuffix},
};

// Month and day are the characters 5-6 and 7-8 of "YYYYMMDD".
bool PositiveDigits(const std::string& date, std::size_t at) {
  // A date too short for both digits fails: for "2024031" the day check at 6 needs size 8.
  if (date.size() < at + 2) return false;
  int value = 0;
  for (std::size_t i = at; i < at + 2; ++i) {
    if (date[i] < '0' || date[i] > '9') return false;
    value = value * 10 + (date[i] - '0');
  }
  // "00" is rejected as a month or day, but there is no upper bound, so "20241399" passes because
  // "13" and "99" are positive.
  return value > 0;
}

}  // namespace

const char* SyncStatusText(QuilonSyncStatus status) {
  switch (status) {
    case eQlSyncNew: return "new";
    case eQlSyncDelete: return "delete";
    default: return "change";
  }
}

const char* NotificationChannel(const std::string& code) {
  if (code == "4") return "EMAIL";
  if (code == "5" || code == "6") return "SMS";
  return "NONE";
}

bool TakesPart(const SPatFields& pat, const std::string& born, QuilonSyncStatus status, const std::string& changedSince) {
  // Deletions skip every check, so any patient can be removed on the platform.
  if (status == eQlSyncDelete) return true;
  // A patient whose GetTavro() is false, or whose m_TavroStatus is "1", is never sent as new or
  // change.
  if (!pat.GetTavro() || pat.m_TavroStatus == "1") return false;
  // Compared as texts: "18691231" is below "1870", "21000101" above "2100".
  if (born < "1870" || born > "2100" || !PositiveDigits(born, 4) || !PositiveDigits(born, 6)) return false;
  // With no change date the patient is sent whatever changedSince says. Otherwise an empty
  // changedSince lets the patient through, and a set one keeps only dates at or after it, compared
  // as text: "20240301" passes for "20240301", "20240229" does not.
  if (pat.m_AendDatum.empty()) return true;
  return changedSince.empty() || pat.m_AendDatum >= changedSince;
}

std::string AisId(const std::string& patientKey) {
  // Only leading blanks are removed, so "  123 " becomes "123 "; a key that is empty or holds only
  // blanks gives an empty id.
  auto first = patientKey.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : patientKey.substr(first);
}

void WriteRemotePatient(support::JsonStreamWriter& json, const std::string& patientKey, QuilonSyncStatus status,
                        const SPatientMasterData& data) {
  json.BeginObject();
  json.Key("patientAisId"), json.String(AisId(patientKey));
  json.Key("syncStatus"), json.String(SyncStatusText(status));
  json.Key("acceptedNotificationTypes");
  // The channel goes out as a one-element array, even when it is "NONE".
  json.BeginArray(), json.String(NotificationChannel(data.m_NotificationCode)), json.EndArray();
  json.Key("insurantCardStatus"), json.String(data.m_InsurantCardStatus);
  json.Key("insurantCardStatusTS"), json.String(data.m_InsurantCardStatusTS);
  json.Key("patient");
  json.BeginObject();
  // Empty members are left out, so the "patient" object holds only fields with a value, in kFields
  // order.
  for (const auto& f : kFields)
    if (const std::string& value = data.*f.member; !value.empty()) json.Key(f.name), json.String(value);
  json.EndObject();
  json.EndObject();
}

SComplexCustomParam RemotePatientNode(const std::string& patientKey, QuilonSyncStatus status,
                                      const SPatientMasterData& data) {
  SComplexCustomParam patient("patient", "");
  // Unlike the JSON entry, the node keeps empty fields as empty children; the channel is a single
  // plain child, not an array.
  for (const auto& f : kFields) patient.m_Children.emplace_back(f.name, data.*f.member);
  return {"remotePatient",
          "",
          {{"patientAisId", AisId(patientKey)},
           {"syncStatus", SyncStatusText(status)},
           {"acceptedNotificationType", NotificationChannel(data.m_NotificationCode)},
           {"insurantCardStatus", data.m_InsurantCardStatus},
           {"insurantCardStatusTS", data.m_InsurantCardStatusTS},
           std::move(patient)}};
}

bool ReadMasterData(const CZPat& pat, const CZAdr& adr, CZVDesc& insurance, const std::string& today,
                    SPatientMasterData& data) {
  // The bulk export reuses insurance across patients, so it is cleared when no record matches this
  // patient and day exactly, and the data library then gets an empty insurance.
  if (insurance.FindMatching(pat.m_PatNr, today, kKtExact) != kKtOk) insurance.ClearAll();
  return MoxDPGetPatientMasterData(pat, adr, insurance, today, data, 1) == 0;
}

bool ReadMasterData(const CZPat& pat, const std::string& today, SPatientMasterData& data) {
  CZAdr adr(dbDatabaseRO);
  adr.ClearAll();
  adr.m_AdrNr = pat.m_AdrNr;
  // The address is looked up by the patient's address number; if it is not found the record is
  // cleared again, so the master data is built with an empty address instead of failing.
  if (adr.GetByK1(kKtExact) != kKtOk) adr.ClearAll();
  CZVDesc insurance(dbDatabaseRO);
  return ReadMasterData(pat, adr, insurance, today, data);
}

}  // namespace platform::quilon
