// CKeltoConnect: its files, its event and the connect manager's commands
// (login, services, instance start, registration of new users).
#include "moxfremd/KeltoConnect.h"

#include <filesystem>
#include <system_error>

#include "cloud/KeltoCall.h"
#include "compat/PathMap.h"
#include "compat/ShellLink.h"
#include "host/KtFiles.h"
#include "host/Paths.h"
#include "host/Trace.h"
#include "host/quilon/DataRelay.h"
#include "host/records/KtDatabase.h"

namespace fs = std::filesystem;
using cloud::Call;
using cloud::KeltoAnswer;

namespace {

// The callback kind used for every attach and clear in this file; attach and clear must use the
// same value.
constexpr int kConnectCallbackKind = 13;
constexpr const char* kProperties = "connector.properties";

// The cloud-connector folder: a stale "local.conf" goes, "server.conf" is
// written once and then left to the connector.
void PrepareConnectorFolder() {
  std::error_code ec;
  fs::path folder = compat::MapPath(GetMoxKeltoConnectPath());
  // local.conf is removed on every construction, whatever the state of server.conf.
  fs::remove(folder / "local.conf", ec);
  // An existing server.conf ends the step, so the connector's own later changes to it survive.
  if (fs::exists(folder / "server.conf", ec)) return;
  fs::create_directories(folder, ec);
  if (!SaveTextFile(GetMoxKeltoConnectPath() + "server.conf", "Mox"))
    MOX_TRACE(1, cloud::kTrace, "CKeltoConnect: server.conf not written: %s", GetLastErrorString().c_str());
}

// The user's copy of the connector's settings; one the user has is kept.
void CopyUserProperties() {
  std::error_code ec;
  // The target is the connect folder under the user's application data folder.
  fs::path target = compat::MapPath(compat::GetSpecialFolderPath(compat::CSIDL_APPDATA) + "connect");
  fs::path source = compat::MapPath(GetMoxKeltoConnectPath() + kProperties);
  fs::create_directories(target, ec);
  // Returns early when the user copy exists or the shared source is missing; skip_existing also
  // covers a copy made between the check and the copy.
  if (fs::exists(target / kProperties, ec) || !fs::exists(source, ec)) return;
  fs::copy_file(source, target / kProperties, fs::copy_options::skip_existing, ec);
  if (ec) MOX_TRACE(1, cloud::kTrace, "CKeltoConnect: %s not copied: %s", kProperties, ec.message().c_str());
}

}  // namespace

CKeltoConnect::CKeltoConnect() {
  PrepareConnectorFolder();
  CopyUserProperties();
  // Construction attaches no callback with this object; only Login or AssignSecureMailService pass
  // this as the context and set m_attached.
  MoxDPAttachCallback(nullptr, kConnectCallbackKind, nullptr);
}

CKeltoConnect::~CKeltoConnect() {
  // The relay must not call into an object that is gone.
  if (m_attached) MoxDPAttachCallback(nullptr, kConnectCallbackKind, nullptr);
}

long CKeltoConnect::MoxDPCallback(void* context, const std::string&, long) {
  MOX_TRACE(3, cloud::kTrace, "   CKeltoConnect::MoxDPCallback");
  // A null context is ignored; otherwise the event is raised for whichever object was attached.
  if (context) static_cast<CKeltoConnect*>(context)->Signal();
  return 0;
}

void CKeltoConnect::Signal() {
  std::lock_guard lock(m_mutex);
  m_event = true;
  m_signalled.notify_all();
}

void CKeltoConnect::ResetEvent() {
  std::lock_guard lock(m_mutex);
  m_event = false;
}

bool CKeltoConnect::WaitEvent(std::chrono::milliseconds wait) {
  std::unique_lock lock(m_mutex);
  // The predicate also catches a signal that came before the wait. A successful wait consumes the
  // flag, so one signal releases one wait; on timeout the method returns false.
  if (!m_signalled.wait_for(lock, wait, [this] { return m_event; })) return false;
  m_event = false;
  return true;
}

bool CKeltoConnect::Login(const std::string& keltoId, const std::string& userName, const std::string& password) {
  // Order matters: the event is cleared first so that an old signal cannot satisfy a later wait.
  // Then the services report is registered and this object attached before the login is sent.
  ResetEvent();
  MoxDPRegisterConnectServicesInitialized();
  MoxDPAttachCallback(&CKeltoConnect::MoxDPCallback, kConnectCallbackKind, this);
  m_attached = true;
  KeltoAnswer a = Call("Login", kManager, "login",
                       {{"keltoid", keltoId}, {"username", userName}, {"password", password}, {"ignorelogin", "true"},
                        {"resource", dbLfdWorkstation}});
  // True only when the call went through and the answer's result is true, in any case.
  return a.Sent() && a.True("result");
}

bool CKeltoConnect::Logout() {
  KeltoAnswer a = Call("Logout", kServices, "logout", {});
  return a.Sent() && a.True("result");
}

bool CKeltoConnect::AssignService(const std::string& serviceName) {
  KeltoAnswer a = Call("AssignService", kServices, "assignService", {{"servicename", serviceName}});
  return a.Sent() && a.True("result");
}

bool CKeltoConnect::IsServiceAssigned(const std::string& serviceName) {
  KeltoAnswer a = Call("IsServiceAssigned", kServices, "isServiceAssigned", {{"servicename", serviceName}});
  return a.Sent() && a.True("result");
}

bool CKeltoConnect::AssignSecureMailService() {
  // Without a login in this process nobody would hear the services report.
  if (!m_attached) {
    MoxDPAttachCallback(&CKeltoConnect::MoxDPCallback, kConnectCallbackKind, this);
    m_attached = true;
  }
  // An already assigned service is not assigned again; either way the method then waits for the
  // services event.
  if (!IsServiceAssigned(kSecureMailService) && !AssignService(kSecureMailService)) return false;
  bool ready = WaitEvent(m_servicesWait);
  if (!ready) MOX_TRACE(1, cloud::kTrace, "CKeltoConnect::AssignSecureMailService: no connect services after %lld ms",
                        static_cast<long long>(m_servicesWait.count()));
  return ready;
}

bool CKeltoConnect::GetCurrentLoggedInUser(std::string& keltoNumber) {
  KeltoAnswer a = Call("GetCurrentLoggedInUser", kServices, "getCurrentLoggedInUser", {});
  if (!a.Sent() || !a.True("result")) return false;
  // keltoNumber is left untouched on failure and is empty when the answer lacks the key.
  keltoNumber = a.Value("keltonumber");
  return true;
}

bool CKeltoConnect::SetWaitForConnectTimeout(int seconds) {
  // Asynchronous: true means only that the command was handed over.
  return cloud::CallAsync("SetWaitForConnectTimeout", kManager, "setWaitForConnectTimeout",
                          {{"timeout", std::to_string(seconds)}}) == 0;
}

bool CKeltoConnect::StartInstance(std::string& error) {
  KeltoAnswer a = Call("StartInstance", kManager, "startInstance", {});
  // On a transport failure the error is the relay's text for the code.
  if (!a.Sent()) return error = a.ErrorText(), false;
  // The manager that runs already answers -99011: as good as started.
  if (a.True("result") || a.ErrorCode() == "-99011") return error.clear(), true;
  error = a.ErrorText();
  return false;
}

bool CKeltoConnect::StartInstanceASync(std::string& error) {
  // Sends the same command as StartInstance but reads no answer, so neither -99011 nor the result
  // key is ever seen.
  long rc = cloud::CallAsync("StartInstanceASync", kManager, "startInstance", {});
  if (rc != 0) return error = MoxDPError(rc), false;
  error.clear();
  return true;
}

namespace {

// Credentials are filled whenever the call was sent, even when result is false; missing keys
// become empty strings.
bool ReadCredentials(const KeltoAnswer& a, SKeltoCredentials& credentials) {
  if (!a.Sent()) return false;
  credentials.m_KeltoNumber = a.Value("keltonumber");
  credentials.m_SuperPin = a.Value("superpin");
  credentials.m_UserName = a.Value("username");
  credentials.m_Password = a.Value("password");
  return a.True("result");
}

// Fixed pairs that follow the personal fields in both registrations; only registrationType differs
// between them.
CCustomParamList RegistrationTail(const char* type) {
  return {{"systemType", "DIS"}, {"systemName", "Mox"}, {"registrationType", type}, {"editview", "true"},
          {"progressview", "true"}};
}

}  // namespace

bool CKeltoConnect::RegisterDentist(const std::string& firstName, const std::string& lastName,
                                    const std::string& email, SKeltoCredentials& credentials) {
  CCustomParamList params = {{"firstname", firstName}, {"lastname", lastName}, {"email", email}};
  for (auto& p : RegistrationTail("DIS_REGISTRATION")) params.push_back(std::move(p));
  // Both registrations use the same registerNewUser command; the type pair tells them apart.
  return ReadCredentials(Call("RegisterDentist", kManager, "registerNewUser", params), credentials);
}

bool CKeltoConnect::RegisterOrganization(const std::string& name, const std::string& email,
                                         SKeltoCredentials& credentials) {
  CCustomParamList params = {{"name", name}, {"email", email}};
  for (auto& p : RegistrationTail("DIS_ORGANIZATION_REGISTRATION")) params.push_back(std::move(p));
  return ReadCredentials(Call("RegisterOrganization", kManager, "registerNewUser", params), credentials);
}
