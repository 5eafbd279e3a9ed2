// CMoxQuilon: a patient's network and feature status, enrolment, and the
// master data the platform holds for a patient.
#include "host/quilon/PatientMasterData.h"
#include "moxfremd/MoxQuilon.h"
#include "platform/QuilonChannel.h"

using namespace platform::quilon;

namespace {

bool IsTrue(const std::string& value) { return Is(value, "true"); }

}  // namespace

SQuilonError CMoxQuilon::GetPatientNetworkStatus(const std::string& patientUid, QuilonNetworkStatus& status,
                                                 std::string& infoText) {
  // The defaults are set before the early return. Both the institution and the patient UID are
  // needed, or nothing is sent.
  status = eQlStatusUnknown;
  infoText = "Unbekannt";
  if (m_InstitutionUID.empty() || patientUid.empty()) return {};
  CCustomParamList params = Head(true, true, false);
  params.emplace_back("qlPatientUid", patientUid);
  params.emplace_back("netid", kNetId);
  std::string word;
  SQuilonError error = SendFlat("getPatientNetworkStatus", params, [&](auto& key, auto& value) {
    if (Is(key, "statustype")) return word = value, true;
    if (Is(key, "infotext")) return infoText = value, true;
    return false;
  });
  // Error 57 means a lost connection. Other errors leave the status unknown, while infoText may
  // already hold the answer's text.
  if (error.m_Code == 57) status = eQlConnectionLost;
  else if (error.IsOK()) status = DecodeStatusType(word);
  return error;
}

SQuilonError CMoxQuilon::GetFeatureStatusOfPatients(const std::string& patientId,
                                                    const std::vector<std::string>& patientUids,
                                                    QuilonFeatureId feature, CPatientFeatureStatusList& result) {
  // result is cleared first. Nothing is sent unless there is an institution and either a patient
  // id or at least one UID.
  result.clear();
  if (m_InstitutionUID.empty() || (patientId.empty() && patientUids.empty())) return {};
  CComplexCustomParamList params = ToTree(Head(true, true, true));
  params.emplace_back("featureid", FeatureName(feature));
  // The practice's own id names the patient whatever UIDs it has.
  if (!patientId.empty()) params.emplace_back("patientid", patientId);
  else
    for (const auto& uid : patientUids) params.emplace_back("qlPatientUid", uid);
  // Each patientfeaturestatus node becomes an entry, even one without a patient UID. Fields the
  // node lacks keep their defaults.
  return SendTree("getFeatureStatusOfPatients", params, [&](const SComplexCustomParam& node) {
    if (!Is(node.m_Name, "patientfeaturestatus")) return false;
    SPatientFeatureStatus s;
    for (const auto& child : node.m_Children) {
      if (Is(child.m_Name, "qlpatientuid")) s.m_QlPatientUid = child.m_Value;
      else if (Is(child.m_Name, "featureStatus")) s.m_Status = DecodeStatusType(child.m_Value);
      else if (Is(child.m_Name, "readallowed")) s.m_ReadAllowed = IsTrue(child.m_Value);
      else if (Is(child.m_Name, "identified")) s.m_Identified = IsTrue(child.m_Value);
      else if (Is(child.m_Name, "writeallowed")) s.m_WriteAllowed = IsTrue(child.m_Value);
      else if (Is(child.m_Name, "paperprintrequired")) s.m_PaperPrintRequired = IsTrue(child.m_Value);
    }
    result.push_back(std::move(s));
    return true;
  });
}

SQuilonError CMoxQuilon::GetFeatureStatusOfPatient(const std::string& patientId, const std::string& patientUid,
                                                   QuilonFeatureId feature, SPatientFeatureStatus& result) {
  std::vector<std::string> uids;
  if (!patientUid.empty()) uids.push_back(patientUid);
  CPatientFeatureStatusList list;
  // A given UID is asked for by itself, and the patient id is then left out. Without a UID, the
  // patient id is used.
  SQuilonError error = GetFeatureStatusOfPatients(patientUid.empty() ? patientId : std::string(), uids, feature, list);
  // result is written only for exactly one entry. With zero or two entries it keeps its old value,
  // while the returned error may still be OK.
  if (error.IsOK() && list.size() == 1) result = list.front();
  return error;
}

SQuilonError CMoxQuilon::EnrollPatient(const std::string& patientId, QuilonFeatureId feature, std::string& patientUid,
                                       std::string& patientNumber) {
  CCustomParamList params = Head(true, false, false);
  params.emplace_back("patientid", patientId);
  params.emplace_back("qlinstitutionuid", m_InstitutionUID);
  params.emplace_back("netid", kNetId);
  if (feature != eQlFeatureNone) params.emplace_back("featureid", FeatureName(feature));
  // The outputs are not cleared, so a key missing from the answer leaves the caller's value.
  return SendFlat("enrollPatient", params, [&](auto& key, auto& value) {
    if (Is(key, "qlpatientuid")) return patientUid = value, true;
    if (Is(key, "qlpatientnumber")) return patientNumber = value, true;
    return false;
  });
}

SQuilonError CMoxQuilon::GetPatientInfo(const std::string& patientUid, SPatientMasterData& data) {
  // Only the institution and patient UID are sent, without the head the other requests build.
  CCustomParamList params{{"qlinstitutionuid", m_InstitutionUID}, {"qlpatientuid", patientUid}};
  return SendFlat("getPatientInfo", params, [&](auto& key, auto& value) {
    // Each known key selects the field it fills. Unknown keys are not consumed, and data is not
    // cleared, so fields the answer lacks keep their earlier values.
    std::string* field = Is(key, "firstname")          ? &data.m_FirstName
                         : Is(key, "lastname")         ? &data.m_LastName
                         : Is(key, "dayofbirth")       ? &data.m_DayOfBirth
                         : Is(key, "streetname")       ? &data.m_StreetName
                         : Is(key, "streetflatnumber") ? &data.m_StreetFlatNumber
                         : Is(key, "postalcode")       ? &data.m_PostalCode
                         : Is(key, "city")             ? &data.m_City
                         : Is(key, "emailaddress")     ? &data.m_EmailAddress
                         : Is(key, "qlpatientnumber")  ? &data.m_QlPatientNumber
                                                       : nullptr;
    if (!field) return false;
    *field = value;
    return true;
  });
}

std::string CMoxQuilon::GetNumberFromPatientUid(const std::string& patientUid) {
  // An empty UID returns empty without a request, and any error also gives empty.
  if (patientUid.empty()) return {};
  SPatientMasterData data;
  return GetPatientInfo(patientUid, data).IsOK() ? data.m_QlPatientNumber : std::string();
}
