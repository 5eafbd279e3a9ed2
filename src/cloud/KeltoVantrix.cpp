// CKeltoConnect: the update service ("Vantrix.*") and the activation key.
#include <chrono>
#include <cstdint>
#include <thread>

#include "cloud/KeltoCall.h"
#include "host/quilon/DataRelay.h"
#include "moxfremd/KeltoConnect.h"
#include "support/CodePage.h"
#include "support/Number.h"

using cloud::Call;
using cloud::KeltoAnswer;

namespace {

// The common shape of a command answered with error keys only.
bool ErrorKeysOnly(const KeltoAnswer& a, std::string& error) {
  // The comma expression assigns the error text and then yields false. On success error is
  // cleared, so callers never keep a stale message.
  if (!a.Sent() || a.NamesError()) return error = a.ErrorText(), false;
  error.clear();
  return true;
}

// The command is fired without reading an answer. Only rc 0 counts as success; any other code is
// turned into text by MoxDPError.
bool ShowAsync(const char* op, const char* command, std::string& error) {
  long rc = cloud::CallAsync(op, CKeltoConnect::kServices, command, {});
  if (rc != 0) return error = MoxDPError(rc), false;
  error.clear();
  return true;
}

}  // namespace

bool CKeltoConnect::GetActivationKey(std::string& key, std::string& error) {
  // Success needs both a non-empty key and an empty error_msg. Both outputs are filled from the
  // answer before that test, so they change even on failure.
  KeltoAnswer a = Call("GetActivationKey", kServices, "Tavro.getActivationKey", {}, {"result"});
  if (!a.Sent()) return error = a.ErrorText(), false;
  key = a.Value("result");
  error = a.Value("error_msg");
  return !key.empty() && error.empty();
}

bool CKeltoConnect::VantrixRegister(const std::string& customerNumber, std::string& deviceId, std::string& customerId,
                                    std::string& error) {
  // Numbers shorter than 10 characters are left-padded with zeros, so "4711" becomes "0000004711".
  // Numbers of 10 or more characters pass unchanged.
  std::string sapId = customerNumber.size() < 10 ? std::string(10 - customerNumber.size(), '0') + customerNumber
                                                 : customerNumber;
  KeltoAnswer a = Call("VantrixRegister", kServices, "Vantrix.register", {{"sapId", sapId}});
  if (!a.Sent()) return error = a.ErrorText(), false;
  // The ids are written before the error check, so they are overwritten even when registration
  // fails.
  deviceId = a.Value("deviceId");
  customerId = a.Value("customerId");
  if (!a.NamesError()) return error.clear(), true;
  // Codes "100" and "200" get their own prefix in front of the service message. Any other code
  // uses the general error text.
  std::string code = a.ErrorCode();
  if (code == "100") error = "Unerwarteter Fehler:\n" + a.ErrorMessage();
  else if (code == "200") error = support::Ansi("Registrierung fehlgeschlagen wegen ungültiger Daten:\n") + a.ErrorMessage();
  else error = a.ErrorText();
  return false;
}

bool CKeltoConnect::VantrixIsCustomerRegistered(bool& registered, std::string& error) {
  KeltoAnswer a = Call("VantrixIsCustomerRegistered", kServices, "Vantrix.isCustomerRegistered", {});
  if (!ErrorKeysOnly(a, error)) return false;
  // registered is set only after the error check passes; on failure it keeps its old value.
  registered = a.True("isregistered");
  return true;
}

bool CKeltoConnect::VantrixShowVantrixClient(std::string& error) {
  return ShowAsync("VantrixShowVantrixClient", "Vantrix.showVantrixClient", error);
}
bool CKeltoConnect::VantrixShowSettings(std::string& error) {
  return ShowAsync("VantrixShowSettings", "Vantrix.showSettings", error);
}
bool CKeltoConnect::VantrixShowHistory(std::string& error) {
  return ShowAsync("VantrixShowHistory", "Vantrix.showHistory", error);
}

bool CKeltoConnect::VantrixGetSetupAvailable(int& count, std::string& error) {
  KeltoAnswer a = Call("VantrixGetSetupAvailable", kServices, "Vantrix.getSetupAvailable", {});
  if (!ErrorKeysOnly(a, error)) return false;
  // The count must parse as an integer in 0..INT32_MAX. An empty, negative or non-numeric value
  // fails with the fixed text and leaves count untouched.
  auto n = support::ParseInteger(a.Value("count"), 0, INT32_MAX);
  if (!n) return error = "Fehler: count", false;
  count = static_cast<int>(*n);
  return true;
}

bool CKeltoConnect::VantrixSetInstallationState(const std::string& productName, const std::string& productVersion,
                                                const std::string& state, std::string& error) {
  KeltoAnswer a = Call("VantrixSetInstallationState", kServices, "Vantrix.setInstallationState",
                       {{"productname", productName}, {"productversion", productVersion}, {"state", state}});
  // -91750: the service knows this state already.
  if (a.Sent() && a.NamesError() && a.ErrorCode() == "-91750") return error.clear(), true;
  // Every other outcome, including a different error code, goes through the common error-key
  // check.
  return ErrorKeysOnly(a, error);
}

bool CKeltoConnect::VantrixSetSoftware(std::string& error) {
  // The product name and version are sent twice: as top-level parameters and inside the nested
  // "software" parameter, with platform fixed to "Linux". CallTree takes that nested parameter,
  // which Call's flat pairs do not.
  SComplexCustomParam software("software", "",
                               {{"productname", VantrixProductname()}, {"productversion", VantrixProductversion()},
                                {"platform", "Linux"}});
  KeltoAnswer a = cloud::CallTree("VantrixSetSoftware", kServices, "Vantrix.setSoftware",
                                  {{"productname", VantrixProductname()},
                                   {"productversion", VantrixProductversion()},
                                   software});
  return ErrorKeysOnly(a, error);
}

bool CKeltoConnect::VantrixPingBackend(bool& reachable, std::string& error) {
  KeltoAnswer a = Call("VantrixPingBackend", kServices, "Vantrix.pingBackend", {});
  if (!ErrorKeysOnly(a, error)) return false;
  // reachable is written only when the call succeeded.
  reachable = a.True("result");
  return true;
}

bool CKeltoConnect::VantrixConfigure(bool autoSearch, bool autoDownload, std::string& error) {
  KeltoAnswer a = Call("VantrixConfigure", kServices, "Vantrix.configure",
                       {{"autoupdatesearch", cloud::Bool(autoSearch)}, {"autoDownload", cloud::Bool(autoDownload)}});
  return ErrorKeysOnly(a, error);
}

bool CKeltoConnect::VantrixGetPluginState(std::string& error) {
  // A plug-in that never leaves "INITIALIZING" must not hold the caller:
  // the asking ends after m_pluginStateWait.
  const auto until = std::chrono::steady_clock::now() + m_pluginStateWait;
  // Each round makes a fresh call. The deadline is checked only after an INITIALIZING answer, so
  // at least one call always happens, even with a zero wait. The total time can pass
  // m_pluginStateWait by up to one call.
  for (;;) {
    KeltoAnswer a = Call("VantrixGetPluginState", kServices, "Vantrix.getPluginState", {});
    if (!a.Sent()) return error = a.ErrorText(), false;
    std::string state = a.Value("state");
    if (state == "INITIALIZED") return error.clear(), true;
    if (state == "ERROR") return error = a.ErrorText(), false;
    // For an unexpected state, the answer's own error text is used when it names one; otherwise
    // the state is appended. An empty state gives the bare prefix.
    if (state != "INITIALIZING")
      return error = a.NamesError() ? a.ErrorText() : "Unbekannter Fehler: " + state, false;
    if (std::chrono::steady_clock::now() >= until)
      return error = support::Ansi("Das Update-Modul ist nach der Wartezeit noch nicht bereit (INITIALIZING)."), false;
    // Pause between polls, so the service is not asked in a tight loop.
    std::this_thread::sleep_for(kPluginStatePause);
  }
}
