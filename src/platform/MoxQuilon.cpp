// CMoxQuilon: construction, the six stored platform values, and the channel's
// own commands.
#include "moxfremd/MoxQuilon.h"

#include "host/Trace.h"
#include "host/quilon/DataRelay.h"
#include "host/records/ZPraxis.h"
#include "platform/QuilonChannel.h"
#include "platform/QuilonStatusThread.h"

using namespace platform::quilon;

namespace {

// The record that holds the values: the system record in system-wide mode,
// else the practice record with that key. kKtOk when found.
template <class F>
int WithRecord(const std::string& praxisKey, CKtDatabase& db, F&& use) {
  // In system-wide mode the single system record is used, and praxisKey is ignored.
  if (dbQuilonGlobal) {
    CZMoxSystem sys(db);
    // Clearing the record first keeps old field values out of the key lookup.
    sys.ClearAll();
    sys.m_SystemId = CZMoxSystem::kSystemId;
    int rc = sys.GetByK1();
    // `use` runs only for a found record; otherwise the lookup code is returned unchanged.
    return rc == kKtOk ? use(sys) : rc;
  }
  CZPraxis praxis(db);
  praxis.ClearAll();
  praxis.m_PraxisId = praxisKey;
  int rc = praxis.GetByK1();
  return rc == kKtOk ? use(praxis) : rc;
}

}  // namespace

CMoxQuilon::CMoxQuilon(compat::HWND msgWnd) : m_pMsgWnd(msgWnd) {}

// Delegates to the assignment operator, which reads the values of `other`.
CMoxQuilon::CMoxQuilon(const CMoxQuilon& other) { *this = other; }

// Copies the six values, the window, the stop flag and the key; the status thread is not copied.
CMoxQuilon& CMoxQuilon::operator=(const CMoxQuilon& other) {
  if (this == &other) return *this;
  SetValues(other.Values());
  m_pMsgWnd = other.m_pMsgWnd;
  m_bStopRequest = other.m_bStopRequest.load();
  m_PraxisKey = other.m_PraxisKey;
  return *this;
}

CMoxQuilon::~CMoxQuilon() {
  // Ends the asynchronous work before the status thread is released.
  KillASync();
  m_StatusThread.reset();  // waits for a status round that runs
}

std::vector<std::string> CMoxQuilon::Values() const {
  // This order is the storage order; SetValues assigns in the same order.
  return {m_PraxisId, m_AnsprechpartnerKey, m_InstitutionUID, m_InstitutionNumber, m_SuperPIN, m_Value6};
}

void CMoxQuilon::SetValues(const std::vector<std::string>& v) {
  std::string* fields[] = {&m_PraxisId,  &m_AnsprechpartnerKey, &m_InstitutionUID,
                           &m_InstitutionNumber, &m_SuperPIN, &m_Value6};
  // Missing values are cleared and extra ones ignored: four values leave m_SuperPIN and m_Value6
  // empty.
  for (std::size_t i = 0; i < std::size(fields); ++i) *fields[i] = i < v.size() ? v[i] : std::string();
}

void CMoxQuilon::Init(const std::string& praxisKey) {
  // In system-wide mode the key is always empty.
  m_PraxisKey = dbQuilonGlobal ? std::string() : praxisKey;
  // Reads from the read-only database. If the record is missing, the values stay as they were,
  // because the callback does not run.
  WithRecord(m_PraxisKey, dbDatabaseRO, [this](auto& record) {
    std::vector<std::string> values;
    record.GetQuilonDaten(values);
    SetValues(values);
    return kKtOk;
  });
}

void CMoxQuilon::Init(const CZPraxis& praxis) {
  m_PraxisKey = praxis.m_PraxisId;
  std::vector<std::string> values;
  praxis.GetQuilonDaten(values);
  SetValues(values);
}

void CMoxQuilon::Init(const CZMoxSystem& system) {
  m_PraxisKey.clear();
  std::vector<std::string> values;
  system.GetQuilonDaten(values);
  SetValues(values);
}

bool CMoxQuilon::IsInit() const {
  // Only the first four values are required; the super PIN and the sixth value may be empty.
  return !m_PraxisId.empty() && !m_AnsprechpartnerKey.empty() && !m_InstitutionUID.empty() &&
         !m_InstitutionNumber.empty();
}

// Empties all six values but keeps the key and the window.
void CMoxQuilon::Clear() { SetValues({}); }

// Returns the previous window.
compat::HWND CMoxQuilon::SetMsgWnd(compat::HWND msgWnd) { return std::exchange(m_pMsgWnd, msgWnd); }

int CMoxQuilon::Store() const {
  // Writes to the writable database and returns either the lookup error or the result of
  // SetQuilonDaten.
  return WithRecord(m_PraxisKey, dbDatabase, [this](auto& record) { return record.SetQuilonDaten(Values()); });
}

void CMoxQuilon::InstitutionDeactivated() {
  // Keeps the practice id and the contact key; the result of Store is ignored.
  m_InstitutionUID.clear();
  m_InstitutionNumber.clear();
  m_SuperPIN.clear();
  m_Value6.clear();
  Store();
}

bool CMoxQuilon::HasInstitutionUid() {
  if (dbQuilonGlobal) {
    // Reads the system record into a temporary object, so this object stays unchanged.
    CMoxQuilon q;
    q.Init(std::string());
    return !q.m_InstitutionUID.empty();
  }
  CZPraxis praxis(dbDatabaseRO);
  praxis.ClearAll();
  // True as soon as any practice has a non-empty third value, the field FindOtherUID compares with
  // the UID.
  for (int rc = praxis.GetAll(); rc == kKtOk; rc = praxis.Next())
    if (!praxis.m_QuilonDaten3.empty()) return true;
  return false;
}

// In system-wide mode there is one institution, so there is no other.
std::string CMoxQuilon::FindOtherUID() const {
  if (dbQuilonGlobal) return {};
  CZPraxis praxis(dbDatabaseRO);
  praxis.ClearAll();
  for (int rc = praxis.GetAll(); rc == kKtOk; rc = praxis.Next())
    if (!praxis.m_QuilonDaten3.empty() && praxis.m_QuilonDaten3 != m_InstitutionUID) return praxis.m_QuilonDaten3;
  return {};
}

// Each flag adds one head parameter, in the order origin, UID, net.
CCustomParamList CMoxQuilon::Head(bool origin, bool uid, bool net) const {
  CCustomParamList params;
  if (origin) params.emplace_back("originid", MoxDPGetHostId());
  if (uid) params.emplace_back("qlinstitutionuid", m_InstitutionUID);
  if (net) params.emplace_back("netid", kNetId);
  return params;
}

SQuilonError CMoxQuilon::Ping() { return SendFlat("ping", {}, nullptr); }

SQuilonError CMoxQuilon::EsRemoteCommandResponse(long number, const std::string& a, const std::string& b,
                                                 const std::string& c) {
  // The library takes the arguments in the order b, number, a, c; 0 means no error.
  long rc = MoxDPEsRemoteCommandResponse(b, number, a, c);
  return rc == 0 ? SQuilonError() : SQuilonError::DocPortalError(rc);
}
