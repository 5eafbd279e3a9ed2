// The vendor cloud connector: CKeltoConnect, the suite's gateway to the
// maker's connect manager ("connectmanager") and the services behind it
// ("host:connect": login, service assignment, secure mail, update service,
// activation key). It goes through the data library's relay like the
// platform connector (src/host/quilon/DataRelay.h), but answers with plain
// booleans and an error text instead of an error record.
//
// Error text rule: an answer that names an error gives its message ("errorMessage"
// or "error"); an empty message gives "Fehler: " + the error code. A transport
// failure gives MoxDPError(result code). Answer keys are compared ignoring case.
//
// Every command is traced under "KeltoConnect" before ("-> CKeltoConnect::Op: params")
// and after ("<- CKeltoConnect::Op: answer rc"); passwords, super PINs and the
// activation key are written as "***". Texts are CP1252.
#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "compat/Window.h"
#include "moxfremd/MAPIMsg.h"

class CZAdr;

// The sender of a secure mail (DoGetSender fills it from an address).
struct SKeltoSender {
  std::string m_EMail;
  std::string m_KeltoId;
  std::string m_UserName;
  std::string m_Password;  // never stored by this library; empty unless the caller sets it
  std::string m_FirstName;
  std::string m_LastName;
  std::string m_Title;
  std::string m_Gender;  // "MALE", "FEMALE" or empty (SexToGender)
  std::string m_Profession;
  std::string m_Name;  // the address's name line (practice or person)
};

// The receiver of a secure mail.
struct SKeltoReceiver {
  std::string m_FirstName;
  std::string m_LastName;
  std::string m_Gender;
  std::string m_Title;
  bool m_Physician = false;  // "receiverType": "PHYSICIAN", else "PATIENT"
};

// What a registration of a new user gives back (RegisterDentist, RegisterOrganization).
struct SKeltoCredentials {
  std::string m_KeltoNumber;
  std::string m_SuperPin;
  std::string m_UserName;
  std::string m_Password;
};

class CKeltoConnect {
 public:
  static constexpr const char* kManager = "connectmanager";
  static constexpr const char* kServices = "host:connect";
  static constexpr const char* kSecureMailService = "SecureMailClient";
  // How long AssignSecureMailService waits for the connect services.
  static constexpr std::chrono::milliseconds kServicesWait{60000};
  // VantrixGetPluginState asks again while the plug-in answers
  // "INITIALIZING", with a short pause so as not to flood the client, and
  // gives up with an error text after kPluginStateWait.
  static constexpr std::chrono::milliseconds kPluginStateWait{60000};
  static constexpr std::chrono::milliseconds kPluginStatePause{25};

  // Prepares the cloud-connector folder (removes "local.conf", writes
  // "server.conf" once), copies "connector.properties" into the user's
  // "connect" folder unless one is there, and detaches any kind-13 callback.
  CKeltoConnect();
  virtual ~CKeltoConnect();
  CKeltoConnect(const CKeltoConnect&) = delete;
  CKeltoConnect& operator=(const CKeltoConnect&) = delete;

  bool Login(const std::string& keltoId, const std::string& userName, const std::string& password);
  bool Logout();
  bool AssignService(const std::string& serviceName);
  bool IsServiceAssigned(const std::string& serviceName);
  // Assigns the secure-mail service when needed, then waits (kServicesWait,
  // or SetServicesWait) for the connect services; false when they do not come.
  bool AssignSecureMailService();
  bool GetCurrentLoggedInUser(std::string& keltoNumber);
  bool SetWaitForConnectTimeout(int seconds);
  bool StartInstance(std::string& error);
  bool StartInstanceASync(std::string& error);
  bool RegisterDentist(const std::string& firstName, const std::string& lastName, const std::string& email,
                       SKeltoCredentials& credentials);
  bool RegisterOrganization(const std::string& name, const std::string& email, SKeltoCredentials& credentials);
  bool StartSecureMailClient(const std::string& firstName, const std::string& lastName, const std::string& title,
                             const std::string& gender, const std::string& profession, bool withLogin,
                             std::string& error);
  bool SetConfiguration(const std::string& email, const std::string& password, const std::string& userName,
                        bool useOwnSmtp, const std::string& serverName, const std::string& port,
                        const std::string& description, std::string& error);
  // Copies the attachments into a fresh temporary folder ("cbx"), then sends;
  // a copy that fails sends nothing. The folder is removed after the call.
  bool SendMail(const MAPIMsg& message, const std::string& practiceName, const std::string& practiceLogo,
                const SKeltoReceiver& receiver, const SKeltoSender& sender, std::string& mailId, std::string& error);
  bool GetActivationKey(std::string& key, std::string& error);
  // sapId: the customer number right-aligned in ten characters, padded with "0".
  bool VantrixRegister(const std::string& customerNumber, std::string& deviceId, std::string& customerId,
                       std::string& error);
  bool VantrixIsCustomerRegistered(bool& registered, std::string& error);
  bool VantrixShowVantrixClient(std::string& error);
  bool VantrixShowSettings(std::string& error);
  bool VantrixShowHistory(std::string& error);
  bool VantrixGetSetupAvailable(int& count, std::string& error);
  bool VantrixSetInstallationState(const std::string& productName, const std::string& productVersion,
                                   const std::string& state, std::string& error);
  bool VantrixSetSoftware(std::string& error);
  bool VantrixPingBackend(bool& reachable, std::string& error);
  bool VantrixConfigure(bool autoSearch, bool autoDownload, std::string& error);
  bool VantrixGetPluginState(std::string& error);

  static std::string VantrixProductname();     // "Kelto Mox Practice Suite"
  static std::string VantrixProductversion();  // "2.95.2"
  // The update customer id in the parameter pool (group 0, key "vntrxcuid").
  static bool VantrixSetCustomerId(const std::string& customerId);
  static std::string VantrixGetCustomerId();
  // "m" -> "MALE", "f" -> "FEMALE", anything else -> "".
  static std::string SexToGender(const std::string& sex);
  // The sender from an address: e-mail, names, title, gender, profession, and
  // the Kelto id and user name kept for it in the parameter pool (group 0,
  // "kltid" / "kltusr" + the address number). False without an e-mail address.
  static bool DoGetSender(const CZAdr& address, SKeltoSender& sender);

  // Test seam: how long AssignSecureMailService waits.
  void SetServicesWait(std::chrono::milliseconds wait) { m_servicesWait = wait; }
  // Test seam: how long VantrixGetPluginState keeps asking.
  void SetPluginStateWait(std::chrono::milliseconds wait) { m_pluginStateWait = wait; }
  // The callback of kind 13 (data library thread): signals the event.
  static long MoxDPCallback(void* context, const std::string& text, long number);

 private:
  void Signal();
  void ResetEvent();
  bool WaitEvent(std::chrono::milliseconds wait);

  std::mutex m_mutex;
  std::condition_variable m_signalled;
  bool m_event = false;  // automatic reset: a successful wait clears it
  bool m_attached = false;
  std::chrono::milliseconds m_servicesWait = kServicesWait;
  std::chrono::milliseconds m_pluginStateWait = kPluginStateWait;
};

extern "C" {
// Opens the update-service registration dialog modally: 1 registered, 3 the
// update service could not be reached, otherwise the cancel result (2).
int MoxCallVantrixRegister(compat::HWND parent);
}
