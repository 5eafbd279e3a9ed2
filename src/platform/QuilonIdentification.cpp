// CMoxQuilon: a patient's identification at one institution and across all
// institutions of this installation.
#include "host/records/KtDatabase.h"
#include "host/records/ZPat.h"
#include "host/records/ZPraxis.h"
#include "moxfremd/MoxQuilon.h"
#include "platform/QuilonChannel.h"

using namespace platform::quilon;

namespace {

// Only a value that Is matches with true counts as true. Anything else, the empty string included,
// is false.
bool IsTrue(const std::string& value) { return Is(value, "true"); }

// The institution UIDs of every practice record, in key order.
std::vector<std::string> PracticeInstitutionUids() {
  // Walks every practice record read-only and skips records without a UID, so the list may be
  // empty.
  std::vector<std::string> uids;
  CZPraxis praxis(dbDatabaseRO);
  praxis.ClearAll();
  for (int rc = praxis.GetAll(); rc == kKtOk; rc = praxis.Next())
    if (!praxis.m_QuilonDaten3.empty()) uids.push_back(praxis.m_QuilonDaten3);
  return uids;
}

}  // namespace

SQuilonError CMoxQuilon::IsPatientIdentified(const std::string& patientUid, const std::string& institutionUid,
                                             bool& identified) {
  // An empty institution falls back to this connector's own. identified is not reset here, so it
  // keeps the caller's value when the answer has no identified key.
  CCustomParamList params = Head(true, false, false);
  params.emplace_back("qlinstitutionuid", institutionUid.empty() ? m_InstitutionUID : institutionUid);
  params.emplace_back("qlpatientuid", patientUid);
  return SendFlat("isPatientIdentified", params, [&](auto& key, auto& value) {
    if (Is(key, "identified")) return identified = IsTrue(value), true;
    return false;
  });
}

SQuilonError CMoxQuilon::SetPatientIdentified(const std::string& patientId, const std::string& patientUid,
                                              const std::string& institutionUid, bool hideConsentDialog,
                                              bool& identified) {
  // identified is reset first, unlike in IsPatientIdentified, so a missing key reads as not
  // identified.
  identified = false;
  CCustomParamList params = Head(true, false, false);
  params.emplace_back("qlinstitutionuid", institutionUid.empty() ? m_InstitutionUID : institutionUid);
  params.emplace_back("qlpatientuid", patientUid);
  // The flag is sent only when it is set; otherwise the key is left out entirely.
  if (hideConsentDialog) params.emplace_back("hideconsentdialog", "true");
  params.emplace_back("patientid", patientId);
  return SendFlat("setPatientIdentified", params, [&](auto& key, auto& value) {
    if (Is(key, "identified")) return identified = IsTrue(value), true;
    return false;
  });
}

// The given institution is sent as it is, even empty: undoing never falls
// back to the connector's own institution.
SQuilonError CMoxQuilon::UndoPatientIdentified(const std::string& patientUid, const std::string& institutionUid) {
  CCustomParamList params{{"qlinstitutionuid", institutionUid}, {"qlpatientuid", patientUid}};
  return SendFlat("undoPatientIdentified", params, nullptr);
}

SQuilonError CMoxQuilon::SetPatientIdentifiedAll(const std::string& patientId, const std::string& patientUid) {
  // With the global setting on, nothing is sent and OK is returned.
  if (dbQuilonGlobal) return {};
  for (const auto& uid : PracticeInstitutionUids()) {
    // The own institution is skipped. The first failing institution stops the loop and leaves the
    // earlier ones already set. The identified answers are not checked.
    if (uid == m_InstitutionUID) continue;
    bool identified = false;
    if (SQuilonError error = SetPatientIdentified(patientId, patientUid, uid, true, identified); !error.IsOK())
      return error;
  }
  return {};
}

SQuilonError CMoxQuilon::UndoPatientIdentifiedAll(const std::string& patientUid) {
  std::vector<std::string> uids;
  // In global mode, only the UID of a connector initialised with an empty id is undone, and only
  // if it has one. Otherwise every practice UID is undone, the own one included.
  if (dbQuilonGlobal) {
    CMoxQuilon system;
    system.Init(std::string());
    if (!system.m_InstitutionUID.empty()) uids.push_back(system.m_InstitutionUID);
  } else {
    uids = PracticeInstitutionUids();
  }
  for (const auto& uid : uids)
    if (SQuilonError error = UndoPatientIdentified(patientUid, uid); !error.IsOK()) return error;
  return {};
}

SQuilonError CMoxQuilon::SetAllPatientIdentified() {
  std::string other = FindOtherUID();
  // Without another institution there is nothing to copy from, so OK is returned at once.
  if (other.empty()) return {};
  // The walk is read first: each identification is a round trip to the
  // platform, and the record set must not stay open across them.
  std::vector<std::pair<std::string, std::string>> patients;
  {
    CZPat pat(dbDatabaseRO);
    pat.SetForwardOnly(true);
    for (int rc = pat.GetWithQuilonDaten(); rc == kKtOk; rc = pat.Next())
      if (!pat.m_QuilonUID.empty()) patients.emplace_back(pat.m_PatNr, pat.m_QuilonUID);
  }
  for (const auto& [patNr, uid] : patients) {
    bool identified = false;
    // A patient whose query fails, or who is not identified at the other institution, is skipped
    // and not reported. Only a failing set stops the run, and patients already set stay set.
    if (!IsPatientIdentified(uid, other, identified).IsOK() || !identified) continue;
    bool done = false;
    if (SQuilonError error = SetPatientIdentified(patNr, uid, m_InstitutionUID, true, done); !error.IsOK())
      return error;
  }
  return {};
}
