/*
 * Runs the fingerprint enrolment and identification dialog. The SDK's callbacks queue each event
 * or image in g_mailbox under its mutex and post one message per entry. OnMessage then takes one
 * entry per message on the dialog thread and hands it to OnSensorEvent or OnCapture. A plugged
 * sensor starts capturing, and each capture goes either to Enrol, which takes two different
 * fingers and builds their records, or to Identify, which matches one finger against the print
 * files. Templates and records live in g_state, which the constructor and Shutdown reset.
 * Callbacks deliver only while g_mailbox.hwnd is set, from OnInitDialog until Shutdown.
 */
#include "fingerprint/diaFingerPrint.h"

#include <deque>
#include <mutex>

#include "fingerprint/PrintRecord.h"
#include "host/MsgBox.h"
#include "host/Trace.h"
#include "host/dbfiles/DBFiles.h"
#include "support/CodePage.h"

namespace {

using namespace fingerprint;

// Images whose width times height exceeds this are dropped before any copy.
constexpr size_t kMaxImageBytes = 4096u * 4096u;
// Shown in both image areas until a capture replaces it.
constexpr const char* kPlaceholder = "1040";

struct Capture {
  unsigned width = 0;
  unsigned height = 0;
  std::string raw;
};

// What the SDK's thread hands over to the dialog's thread.
struct Mailbox {
  std::mutex mutex;
  compat::HWND hwnd = nullptr;  // the running dialog; null: callbacks drop what they get
  // Sensor id and event code, oldest first.
  std::deque<std::pair<std::string, int>> events;
  std::deque<Capture> captures;
};
Mailbox g_mailbox;

// The dialog state of the process (dialog thread only).
struct DialogState {
  std::string userId;
  std::string tpl1, tpl2;
  std::string record1, record2;
};
DialogState g_state;

// A null sensor id is queued as "". Posting under the lock means a message is only posted while a
// dialog window is set.
void OnSdkStatus(const char* sensorId, int event) {
  std::lock_guard<std::mutex> lock(g_mailbox.mutex);
  if (!g_mailbox.hwnd) return;
  g_mailbox.events.emplace_back(sensorId ? sensorId : "", event);
  compat::PostMessage(g_mailbox.hwnd, CdiaFingerPrint::kMsgSensorEvent, 0, 0);
}

// Copying the width×height bytes before taking the lock keeps the lock short; for example 300×400
// gives 120000 bytes.
void OnSdkImage(const char*, unsigned width, unsigned height, const unsigned char* raw, int) {
  if (!raw || width == 0 || height == 0 || static_cast<size_t>(width) * height > kMaxImageBytes) return;
  Capture capture{width, height, std::string(reinterpret_cast<const char*>(raw), static_cast<size_t>(width) * height)};
  std::lock_guard<std::mutex> lock(g_mailbox.mutex);
  if (!g_mailbox.hwnd) return;
  g_mailbox.captures.push_back(std::move(capture));
  compat::PostMessage(g_mailbox.hwnd, CdiaFingerPrint::kMsgCapture, 0, 0);
}

std::string ImageName(unsigned width, unsigned height) {
  return "capture " + std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

CdiaFingerPrint::CdiaFingerPrint(std::string userId, compat::HWND parent) : CWPFMoxDialog("moxfremd/diaFingerPrint", parent) {
  // Clears anything a previous dialog left before storing this user id.
  g_state = DialogState{};
  g_state.userId = std::move(userId);
}

CdiaFingerPrint::~CdiaFingerPrint() { Shutdown(); }

bool CdiaFingerPrint::Identifying() const { return g_state.userId == kIdentifyUserId; }

bool CdiaFingerPrint::RecordsComplete() const { return !g_state.record1.empty() && !g_state.record2.empty(); }

bool CdiaFingerPrint::OnInitDialog() {
  Attach(m_status, "STATUS");
  Attach(m_image1, "IMAGE1");
  Attach(m_image2, "IMAGE2");
  m_status.SetReadOnly(true);
  // Only for enrolment: declining closes the dialog, accepting deletes both old files so no
  // earlier prints survive the new enrolment.
  if (!Identifying() && FileExistsDB(PrintFileName(g_state.userId, 1))) {
    if (SollIch("Achtung!", support::Ansi("Fingerabdrücke sind schon vorhanden, Trotzdem neu aufnehmen?")) != kMsgYes) {
      EndDialog(compat::IDCANCEL);
      return true;
    }
    DeleteFileDB(PrintFileName(g_state.userId, 1));
    DeleteFileDB(PrintFileName(g_state.userId, 2));
  }
  m_image1.SetImage(kPlaceholder);
  m_image2.SetImage(kPlaceholder);
  {
    std::lock_guard<std::mutex> lock(g_mailbox.mutex);
    // The window is set before the SDK starts, so events raised during CapInitialize are queued
    // rather than dropped.
    g_mailbox.hwnd = GetSafeHwnd();
  }
  // m_sdkUp records only Load and Initialize, so a failed CapInitialize still leads Shutdown to
  // finalize the SDK.
  m_sdkUp = m_sdk.Load() && m_sdk.Initialize();
  if (!m_sdkUp || !m_sdk.CapInitialize(OnSdkStatus)) SetStatus("Der Fingerabdruck-Scanner ist nicht installiert.");
  return true;
}

compat::LRESULT CdiaFingerPrint::OnMessage(compat::UINT message, compat::WPARAM, compat::LPARAM) {
  if (message == kMsgSensorEvent) {
    std::pair<std::string, int> event;
    {
      std::lock_guard<std::mutex> lock(g_mailbox.mutex);
      // A message whose event was already cleared by Shutdown finds the queue empty and is
      // ignored.
      if (g_mailbox.events.empty()) return 0;
      event = std::move(g_mailbox.events.front());
      g_mailbox.events.pop_front();
    }
    OnSensorEvent(event.first, event.second);
  } else if (message == kMsgCapture) {
    OnCapture();
  }
  return 0;
}

void CdiaFingerPrint::OnSensorEvent(const std::string& sensorId, int event) {
  if (event == kEventPlugged) {
    m_sensorId = sensorId;
    // The "File" sensor is remembered, but no capture starts for it.
    if (sensorId == "File") return;
    SetStatus(" bereit, Bitte Finger über den Scanner ziehen.");
    m_capturing = m_sdk.StartCapture(sensorId, OnSdkImage);
  } else if (event == kEventUnplugged && sensorId == m_sensorId) {
    StopCapture();
  }
}

void CdiaFingerPrint::OnCapture() {
  Capture capture;
  {
    std::lock_guard<std::mutex> lock(g_mailbox.mutex);
    if (g_mailbox.captures.empty()) return;
    capture = std::move(g_mailbox.captures.front());
    g_mailbox.captures.pop_front();
  }
  // An image the SDK delivered while capturing was being stopped.
  if (!m_capturing) return;
  if (Identifying()) Identify(capture.width, capture.height, capture.raw);
  else Enrol(capture.width, capture.height, capture.raw);
  ++m_captures;
}

bool CdiaFingerPrint::ExtractTemplate(int finger, unsigned width, unsigned height, const std::string& raw) {
  std::string& tpl = finger == 1 ? g_state.tpl1 : g_state.tpl2;
  // The resolution is always passed as 500. Only quality exactly kQualityHigh counts; lower
  // non-negative qualities ask for another scan.
  const int quality = m_sdk.Extract(reinterpret_cast<const unsigned char*>(raw.data()), width, height, 500, tpl);
  if (quality < 0) {
    SetStatus("Es ist ein Fehler aufgetreten, bitte nochmal scannen...");
  } else if (quality == kQualityHigh) {
    SetStatus(finger == 1 ? "OK, bitte 2. Finger scannen...." : "Fertig, Fingerabdrücke können jetzt gespeichert werden....");
    return true;
  } else {
    SetStatus("Die Qualität des Scans war nicht ausreichend, bitte nochmal...");
  }
  Beep();
  tpl.clear();
  return false;
}

void CdiaFingerPrint::Enrol(unsigned width, unsigned height, const std::string& raw) {
  // The first good capture fills tpl1, and every later one goes to tpl2 until the fingers differ.
  const int finger = g_state.tpl1.empty() ? 1 : 2;
  (finger == 1 ? m_image1 : m_image2).SetImage(ImageName(width, height));
  if (!ExtractTemplate(finger, width, height, raw) || finger == 1) return;
  // Compares the second finger against the first: 31 is rejected as the same finger while 30 is
  // accepted, and tpl2 is cleared so the next capture retries finger 2.
  const int score = m_sdk.IdentifyPrepare(g_state.tpl1) ? m_sdk.Identify(g_state.tpl2) : -1;
  if (score < 0 || score > kSameFingerScore) {
    SetStatus(score < 0 ? "Es ist ein Fehler aufgetreten, bitte nochmal scannen..."
                        : "Das war der gleiche Finger, bitte einen anderen Finger scannen");
    g_state.tpl2.clear();
    return;
  }
  // Capturing stops before the records are built, so late images are dropped by OnCapture.
  StopCapture();
  BuildRecords();
}

// Either both records are built or all four strings are cleared, so RecordsComplete never sees
// only one.
void CdiaFingerPrint::BuildRecords() {
  if (BuildPrintRecord(m_sdk, g_state.userId, g_state.tpl1, g_state.record1) &&
      BuildPrintRecord(m_sdk, g_state.userId, g_state.tpl2, g_state.record2))
    return;
  // Start over with both fingers, so the user can scan again as asked.
  g_state.record1.clear();
  g_state.record2.clear();
  g_state.tpl1.clear();
  g_state.tpl2.clear();
  SetStatus("Fehler beim Konvertieren, bitte erneut scannen.");
  // Restarts on the sensor remembered from the last plug event.
  m_capturing = m_sdk.StartCapture(m_sensorId, OnSdkImage);
}

void CdiaFingerPrint::Identify(unsigned width, unsigned height, const std::string& raw) {
  m_image1.SetImage(ImageName(width, height));
  // A failed scan keeps the sensor capturing, so the user can try again.
  if (!ExtractTemplate(1, width, height, raw)) return;
  StopCapture();
  std::optional<std::string> user;
  if (m_sdk.IdentifyPrepare(g_state.tpl1)) user = IdentifyUser(m_sdk);
  // Cleared so the next identification starts again at finger 1.
  g_state.tpl1.clear();
  if (!user) return Beep();
  MOX_TRACE(3, "fingerprint", "identified user %s", user->c_str());
  // SendMessage returns only after the parent handles it, so the c_str pointer outlives its use.
  compat::SendMessage(GetParent(), kMsgIdentified, reinterpret_cast<compat::WPARAM>(user->c_str()), 0);
}

bool CdiaFingerPrint::OnSave() {
  // Identification has nothing to save, so the dialog may close.
  if (Identifying()) return true;
  if (!RecordsComplete()) {
    HaltE("Achtung", support::Ansi("Fingerabdrücke nicht vollständig erfasst..."));
    return false;
  }
  const std::string file1 = PrintFileName(g_state.userId, 1);
  const std::string file2 = PrintFileName(g_state.userId, 2);
  // Each record is one line ending in CRLF, the first line ReadPrintRecord reads.
  if (SaveTextFileDB(file1, g_state.record1 + "\r\n") && SaveTextFileDB(file2, g_state.record2 + "\r\n")) return true;
  // Never leave one finger without the other.
  DeleteFileDB(file1);
  DeleteFileDB(file2);
  HaltE("Achtung", support::Ansi("Es ist eine Schreibstörung aufgetreten..."));
  return false;
}

void CdiaFingerPrint::StopCapture() {
  // A second call only clears the flag, so no stop reaches the SDK twice.
  if (m_capturing) m_sdk.StopCapture(m_sensorId);
  m_capturing = false;
}

void CdiaFingerPrint::SetStatus(const char* utf8) { m_status.SetWindowText(support::Ansi(utf8)); }

void CdiaFingerPrint::Beep() {
  // Counts the beep and traces the status text that explains it; this code plays no sound.
  ++m_beeps;
  MOX_TRACE(3, "fingerprint", "beep: %s", m_status.GetWindowText().c_str());
}

void CdiaFingerPrint::Shutdown() {
  {
    std::lock_guard<std::mutex> lock(g_mailbox.mutex);
    // The window is cleared first, so callbacks arriving while capture stops and the SDK finalizes
    // drop their data.
    g_mailbox.hwnd = nullptr;
    g_mailbox.events.clear();
    g_mailbox.captures.clear();
  }
  StopCapture();
  if (m_sdkUp) {
    // Finalizes in the reverse order of CapInitialize and Initialize.
    m_sdk.CapFinalize();
    m_sdk.Finalize();
    m_sdkUp = false;
  }
  g_state = DialogState{};
}
