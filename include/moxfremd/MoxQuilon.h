// The communication-platform connector: CMoxQuilon, the suite's one gateway to
// the platform client on the workstation, with its error record, status and
// feature vocabulary. Commands go through the data library's relay
// (src/host/quilon/DataRelay.h). Texts are CP1252.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "compat/Window.h"
#include "host/quilon/QuilonParams.h"

class CZPraxis;
class CZMoxSystem;
class CZAdr;
class CZParPool;
struct SPatientMasterData;
namespace platform::quilon {
class StatusThread;
}

// Status words of the platform ("statustype", "featurestatus").
enum QuilonNetworkStatus : int {
  eQlStatusUnknown = 0,
  eQlRegistered = 1,
  eQlSubmitted = 2,
  eQlJoined = 3,
  eQlNotJoined = 4,
  eQlDeactivated = 5,
  eQlEnded = 6,
  eQlConnectionLost = 7,
  eQlInvalid = 8,
  eQlNotExists = 9,
  eQlAccepted = 10,
  eQlNotAccepted = 11,
  eQlReceipted = 12,
  eQlCancelled = 13,
  eQlJoinedWithRequests = 14,  // joined, with pending consultation requests (status thread only)
};

enum QuilonFeatureId : int {
  eQlFeatureNone = 0,
  eQlFeatureEsInvoice = 1,
  eQlFeatureAppointment = 2,
  eQlFeatureWebAccess = 3,
  eQlFeatureTavroProCloud = 4,
  eQlFeatureUnknown = 5,
};

enum QuilonAppId : int { eQlAppECalendar = 0, eQlAppWebEdition = 1 };

// Window message of the connector's threads and callbacks: wParam is the
// code, lParam the value (code 1: a const char* valid during the call).
constexpr compat::UINT kQuilonStatusMessage = compat::WM_USER + 0x380;  // 1920
enum QuilonStatusCode : int {
  eQlMsgClientRuns = 0,
  eQlMsgCallback = 1,
  eQlMsgInstitutionStatus = 2,
  eQlMsgPendingRequests = 3,
  eQlMsgDeactivated = 4,
  eQlMsgConnectionLost = 5,
};

struct SQuilonError {
  std::int32_t m_Code = 0;
  std::string m_Text;
  std::string m_Context;

  // Codes 4 and 6 take their fixed texts.
  SQuilonError(std::int32_t code = 0, std::string text = {}, std::string context = {});
  bool IsOK() const;
  bool IsUserCanceled() const { return m_Code == 3; }
  std::string ToString() const;
  // The record of a transport result code with the relay's text for it.
  static SQuilonError DocPortalError(long code);
};

struct SFeatureStatusOfInstitution {
  QuilonFeatureId m_Feature = eQlFeatureUnknown;
  QuilonNetworkStatus m_Status = eQlStatusUnknown;
  bool m_Active = false;
};
using CFeatureStatusList = std::vector<SFeatureStatusOfInstitution>;

// A patient's status in a feature ("patientfeaturestatus").
struct SPatientFeatureStatus {
  std::string m_QlPatientUid;
  QuilonNetworkStatus m_Status = eQlStatusUnknown;
  bool m_ReadAllowed = false;
  bool m_Identified = false;
  bool m_WriteAllowed = false;
  bool m_PaperPrintRequired = false;
};
using CPatientFeatureStatusList = std::vector<SPatientFeatureStatus>;

// What a remote-patient entry tells the platform ("syncStatus").
enum QuilonSyncStatus : int { eQlSyncNew = 0, eQlSyncChange = 1, eQlSyncDelete = 2 };

class CMoxQuilon {
 public:
  explicit CMoxQuilon(compat::HWND msgWnd = nullptr);
  // Copies carry every value and the message window; a running start thread
  // stays with the object that started it.
  CMoxQuilon(const CMoxQuilon& other);
  CMoxQuilon& operator=(const CMoxQuilon& other);
  virtual ~CMoxQuilon();

  // --- stored values and set-up
  void Init(const std::string& praxisKey);
  void Init(const CZPraxis& praxis);
  void Init(const CZMoxSystem& system);
  bool IsInit() const;
  void Clear();
  compat::HWND SetMsgWnd(compat::HWND msgWnd);
  void InstitutionDeactivated();
  static bool HasInstitutionUid();
  std::string FindOtherUID() const;
  // Stores the six values on the practice record (or the system record in
  // system-wide mode); 0 or the record status.
  int Store() const;

  // --- the platform client
  bool IsInstalled(bool needReady) const;
  bool IsRunning() const;
  // Starts the client and waits until it answers, at most the relay setting
  // "ClientTimeout" as a whole (QuilonClient.h), however slowly it answers.
  bool Start();
  bool Stop();
  // The start thread and the status thread report with message 1920; both
  // answer false when no thread can be made. The status round works on a copy
  // of the values taken at the call; a call while a round runs makes one more
  // round follow. Destroying the object waits for both threads.
  bool StartASync();
  void KillASync();
  bool InstitutionNetworkStatusASync();
  static std::string GetQuilonClientPath();
  static std::string GetQuilonKeyPath(const std::string& id);

  // --- commands of the channel
  SQuilonError Ping();
  static QuilonNetworkStatus DecodeStatusType(const std::string& text);
  static QuilonFeatureId DecodeFeatureId(const std::string& text);
  static const char* FeatureName(QuilonFeatureId feature);
  static void GetError(const SCustomParam& pair, SQuilonError& error);
  static void GetError(const SComplexCustomParam& node, SQuilonError& error);
  static SQuilonError EsRemoteCommandResponse(long number, const std::string& a, const std::string& b,
                                              const std::string& c);

  // --- institution and features
  void GetInstitutionData(std::string& contactName, std::string& phone, std::string& ownerName,
                          std::string& email, std::string& city, std::string& country, std::string& unused,
                          std::string& street, std::string& postalCode) const;
  SQuilonError GetInstitutionNetworkStatus(QuilonNetworkStatus& status, std::string& infoText);
  SQuilonError GetFeatureStatusOfInstitution(QuilonFeatureId feature, QuilonNetworkStatus& status, bool& active);
  SQuilonError GetAllFeaturesOfInstitution(CFeatureStatusList& features);
  static SFeatureStatusOfInstitution FindFeatureOfInstitution(QuilonFeatureId feature, const CFeatureStatusList& list);
  SQuilonError JoinNetworkInstitution(QuilonFeatureId feature, const std::string& activationCode);
  SQuilonError ActivateInstitution();
  SQuilonError StartEsAdmin();
  SQuilonError ShowConsultationClient();
  SQuilonError GetPendingConsultationRequestCount(int& count);
  SQuilonError EditConfiguration();
  bool HasTavroSync();
  SQuilonError GetAppUrl(QuilonAppId app, const std::string& purpose, const std::string& userName,
                         const std::string& password, std::string& url);
  SQuilonError GetProUserRoles(std::vector<std::string>& roles);
  SQuilonError CreateProUser(const std::string& userName, const std::string& password, bool isPhysician,
                             const CZAdr* address, const std::vector<std::string>& roles, std::string& proUserId);

  // --- patients: enrolment and identification
  SQuilonError GetPatientNetworkStatus(const std::string& patientUid, QuilonNetworkStatus& status,
                                       std::string& infoText);
  SQuilonError GetFeatureStatusOfPatients(const std::string& patientId, const std::vector<std::string>& patientUids,
                                          QuilonFeatureId feature, CPatientFeatureStatusList& result);
  SQuilonError GetFeatureStatusOfPatient(const std::string& patientId, const std::string& patientUid,
                                         QuilonFeatureId feature, SPatientFeatureStatus& result);
  SQuilonError EnrollPatient(const std::string& patientId, QuilonFeatureId feature, std::string& patientUid,
                             std::string& patientNumber);
  SQuilonError IsPatientIdentified(const std::string& patientUid, const std::string& institutionUid, bool& identified);
  SQuilonError SetPatientIdentified(const std::string& patientId, const std::string& patientUid,
                                    const std::string& institutionUid, bool hideConsentDialog, bool& identified);
  SQuilonError UndoPatientIdentified(const std::string& patientUid, const std::string& institutionUid);
  SQuilonError SetPatientIdentifiedAll(const std::string& patientId, const std::string& patientUid);
  SQuilonError UndoPatientIdentifiedAll(const std::string& patientUid);
  SQuilonError SetAllPatientIdentified();
  SQuilonError GetPatientInfo(const std::string& patientUid, SPatientMasterData& data);
  std::string GetNumberFromPatientUid(const std::string& patientUid);

  // --- remote patients, physicians and the booking configuration
  // Bulk export of the patients that take part (all, or the one with the
  // key) as a JSON file; shows the host's progress box for all patients.
  SQuilonError SynchronizeRemotePatients(const std::string& caption, const std::string& patientKey, bool isNew,
                                         bool full, const std::string& changedSince);
  // Sends the patient and every queued update in batches of 20; what cannot
  // be delivered stays queued (parameter type 309).
  SQuilonError UpdateRemotePatient(const std::string& patientKey, QuilonSyncStatus status);
  SQuilonError DoUpdateRemotePatient(std::vector<std::string>& keys, CComplexCustomParamList& tree, CZParPool& pool,
                                     QuilonSyncStatus status);
  SQuilonError UpdatePhysician(const std::string& lebId, QuilonSyncStatus status);
  SQuilonError SynchronizeEsBookingConfiguration(bool synchronous);
  SQuilonError UpdateAdminSettings();
  SQuilonError FinishedProcess(bool joined, bool bookingConfiguration, bool remotePatients, bool& success);

  // --- status images: resource names and ids
  static const char* GetStatusImage(QuilonNetworkStatus status, bool small);
  static int GetStatusBitmap(QuilonNetworkStatus status, bool small);
  static const char* GetStatusRImage(QuilonNetworkStatus status);
  static int GetStatusRBitmap(QuilonNetworkStatus status);
  static const char* GetStatusCImage(QuilonNetworkStatus status);
  static int GetStatusCBitmap(QuilonNetworkStatus status);
  static const char* GetStatusOImage(QuilonNetworkStatus status);
  static int GetStatusOBitmap(QuilonNetworkStatus status);

  // The six stored values, in their order.
  std::string m_PraxisId;
  std::string m_AnsprechpartnerKey;
  std::string m_InstitutionUID;
  std::string m_InstitutionNumber;
  std::string m_SuperPIN;
  std::string m_Value6;
  compat::HWND m_pMsgWnd = nullptr;
  std::unique_ptr<std::thread> m_StartThread;
  std::atomic<bool> m_bStopRequest{false};
  std::string m_PraxisKey;

 private:
  std::unique_ptr<platform::quilon::StatusThread> m_StatusThread;

  std::vector<std::string> Values() const;
  void SetValues(const std::vector<std::string>& values);
  void Post(int code, std::intptr_t value) const;
  void StatusThreadProc();
  CCustomParamList Head(bool origin, bool uid, bool net) const;
};

// The status word of a status ("JOINED"; "UNKNOWN" for 0, "JOINED+REQUESTS" for 14).
const char* QuilonStatusWord(QuilonNetworkStatus status);

// The institution UID of the current practice (empty when none).
std::string MoxGetQlInstitutionUID(compat::HWND msgWnd);
// Sends the patient's changed master data to the platform for the current
// practice; false when the practice has not joined or the update failed (the
// update then waits in the queue).
bool MoxUpdateRemotePatient(const std::string& patientKey);
