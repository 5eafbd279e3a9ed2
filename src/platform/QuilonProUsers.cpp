// CMoxQuilon: app links, booking synchronisation and professional users.
#include <optional>

#include "host/Trace.h"
#include "host/quilon/DataRelay.h"
#include "host/records/ZAdr.h"
#include "moxfremd/MoxQuilon.h"
#include "platform/QuilonChannel.h"

using namespace platform::quilon;

namespace {

// Only eQlAppWebEdition gets its own id text; every other QuilonAppId value falls through to the
// second one.
const char* AppIdText(QuilonAppId app) {
  return app == eQlAppWebEdition ? "com.kelto.vexa.WebEdition" : "com.kelto.vexa.eCalendar";
}

// Builds the "employee" child of a pro user. With a null adr it carries only "emailAddress", which
// is the user name; otherwise the address fields come first and the e-mail address last.
SComplexCustomParam Employee(const std::string& userName, const CZAdr* adr) {
  SComplexCustomParam employee("employee", "");
  if (adr) {
    // An empty birth date is sent as "19000101" rather than left blank, and sex goes through
    // MoxDPSex; the other fields are copied as they are.
    employee.m_Children = {{"firstName", adr->m_Vorname},
                           {"lastName", adr->m_Name},
                           {"title", adr->m_Titel},
                           {"streetAndStreetNumber", adr->m_Strasse},
                           {"postalCode", adr->m_PLZ},
                           {"city", adr->m_Ort},
                           {"countryCode", adr->m_Land},
                           {"dayOfBirth", adr->m_GebDatum.empty() ? "19000101" : adr->m_GebDatum},
                           {"sex", MoxDPSex(adr->m_Geschlecht)},
                           {"formOfAddress", adr->m_Anrede}};
  }
  employee.m_Children.emplace_back("emailAddress", userName);
  return employee;
}

}  // namespace

SQuilonError CMoxQuilon::GetAppUrl(QuilonAppId app, const std::string& purpose, const std::string& userName,
                                   const std::string& password, std::string& url) {
  CCustomParamList params = {{"qlinstitutionuid", m_InstitutionUID}, {"appid", AppIdText(app)}};
  // An empty purpose, user name or password is left out of the request rather than sent as an
  // empty value.
  if (!purpose.empty()) params.emplace_back("purpose", purpose);
  if (!userName.empty()) params.emplace_back("username", userName);
  if (!password.empty()) params.emplace_back("password", password);
  // url is assigned whenever the callback gets a "link" or "appurl" key, so it keeps its old
  // content if neither comes back.
  return SendFlat("getAppUrl", params, [&](auto& key, auto& value) {
    return Is(key, "link") || Is(key, "appurl") ? (url = value, true) : false;
  });
}

bool CMoxQuilon::HasTavroSync() {
  static std::optional<bool> decided;  // asked once per process
  if (decided) return *decided;
  // This is set to false before any check. A first call that finds the data library not ready, or
  // the feature not joined, therefore fixes the answer at false for the rest of the process; only
  // a joined status stores true.
  decided = false;
  if (!MoxDPIsReady()) return false;
  QuilonNetworkStatus status = eQlStatusUnknown;
  bool active = false;
  SQuilonError error = GetFeatureStatusOfInstitution(eQlFeatureWebAccess, status, active);
  if (error.IsOK() && status == eQlJoined) return *decided = true;
  // A failed request is traced at level 1, and a successful answer with another status at level 2.
  MOX_TRACE(error.IsOK() ? 2 : 1, kTrace, "GetFeatureStatusOfInstitution: '%s' %d", error.ToString().c_str(),
            static_cast<int>(status));
  return false;
}

SQuilonError CMoxQuilon::GetProUserRoles(std::vector<std::string>& roles) {
  // Without an institution UID nothing is sent. Roles found in the reply are appended to roles,
  // which is not cleared first.
  if (m_InstitutionUID.empty()) return SQuilonError(4);
  return SendFlat("getProUserRoles", Head(false, true, false), [&](auto& key, auto& value) {
    return Is(key, "role") ? (roles.push_back(value), true) : false;
  });
}

SQuilonError CMoxQuilon::CreateProUser(const std::string& userName, const std::string& password, bool isPhysician,
                                       const CZAdr* address, const std::vector<std::string>& roles,
                                       std::string& proUserId) {
  if (m_InstitutionUID.empty()) return SQuilonError(4);
  SComplexCustomParam user("proUser", "");
  // isPhysician picks the account type. Each entry of roles becomes its own "role" child, in the
  // given order, and the employee node follows them.
  user.m_Children = {{"userName", userName}, {"password", password}, {"accountType", isPhysician ? "HCP" : "ASSISTANT"}};
  for (const auto& role : roles) user.m_Children.emplace_back("role", role);
  user.m_Children.push_back(Employee(userName, address));
  CComplexCustomParamList params = ToTree(Head(true, true, false));
  params.emplace_back("skipNotification", "false");
  params.push_back(std::move(user));
  return SendTreeFlat("createProUser", params, [&](auto& key, auto& value) {
    return Is(key, "proUserId") ? (proUserId = value, true) : false;
  });
}
