// CMoxQuilon and the platform client program: locating, starting, stopping,
// and the start and status threads that report with window message 1920.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "compat/PathMap.h"
#include "compat/Process.h"
#include "compat/posix/SystemInfo.h"
#include "host/KtText.h"
#include "host/Paths.h"
#include "host/Trace.h"
#include "host/quilon/DataRelay.h"
#include "host/quilon/QuilonClient.h"
#include "moxfremd/MoxQuilon.h"
#include "platform/QuilonChannel.h"
#include "platform/QuilonStatusThread.h"

using namespace platform::quilon;
namespace fs = std::filesystem;

namespace {

// The client is started on 64-bit systems only, as it is built for them.
bool Is64BitSystem() { return compat::posix::Is64BitSystem(); }

std::string Quote(std::string path) {
  if (!path.empty() && path.back() == '\\') path.pop_back();
  if (path.empty() || path.front() == '"') return path;
  return "\"" + path + "\"";
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('\\') + 1); }

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Waits `ms` in short slices; false as soon as the stop request is set.
bool WaitUnlessStopped(const std::atomic<bool>& stop, milliseconds ms) {
  for (milliseconds waited{0}; waited < ms; waited += milliseconds(50)) {
    if (stop) return false;
    std::this_thread::sleep_for(std::min(milliseconds(50), ms - waited));
  }
  return !stop;
}

// Asks the client about once a second until it answers. The client time-out
// bounds the whole wait: a client that takes each question but never answers
// in time must not hold the start for a full relay time-out per question.
bool AnswersSoon(const std::atomic<bool>& stop) {
  const auto deadline = Clock::now() + host::quilon::ClientTimeout();
  auto left = [&] { return std::chrono::duration_cast<milliseconds>(deadline - Clock::now()); };
  for (;;) {
    if (left() <= milliseconds(0)) return false;
    if (host::quilon::FindHostIdWithin("quilon", std::min(left(), host::quilon::RelayTimeout())) >= 0) return true;
    if (left() <= milliseconds(0) || !WaitUnlessStopped(stop, std::min(left(), milliseconds(1000)))) return false;
  }
}

}  // namespace

std::string CMoxQuilon::GetQuilonClientPath() { return host::quilon::ClientPath(); }

std::string CMoxQuilon::GetQuilonKeyPath(const std::string& id) {
  std::string folder = GetMoxDataPath();
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  folder += "Keys";
  std::error_code ec;
  fs::create_directories(compat::MapPath(folder), ec);
  return folder + "\\QUILON" + Trim(id) + ".key";
}

bool CMoxQuilon::IsInstalled(bool needReady) const {
  std::string path = GetQuilonClientPath();
  MOX_TRACE(3, kTrace, "GetQuilonClientPath() = %s", path.c_str());
  if (path.empty()) return false;
  return !needReady || MoxDPIsReady();
}

bool CMoxQuilon::IsRunning() const {
  bool running = MoxDPFindHostId("quilon") >= 0;
  MOX_TRACE(3, kTrace, "CMoxQuilon::IsRunning = %d", running ? 1 : 0);
  return running;
}

bool CMoxQuilon::Start() {
  if (!Is64BitSystem()) return false;
  std::string path = GetQuilonClientPath();
  if (path.empty()) return false;
  if (path.find('\\') != std::string::npos) {
    std::string shutdown = FolderOf(path) + "shutdown";
    std::error_code ec;
    fs::remove(compat::MapPath(shutdown), ec);
    MOX_TRACE(2, kTrace, "Quilon-Shutdown-Datei entfernt: %s", shutdown.c_str());
  }
  if (!compat::Processes().Start({Quote(path), ""})) return false;
  bool running = AnswersSoon(m_bStopRequest);
  MOX_TRACE(running ? 3 : 1, kTrace, "CMoxQuilon::Start: %s", running ? "der Client antwortet" : "keine Antwort");
  return running;
}

bool CMoxQuilon::Stop() { return StopClientAt(GetQuilonClientPath()); }

bool platform::quilon::StopClientAt(const std::string& path) {
  if (path.empty()) return false;
  if (path.find('\\') == std::string::npos) {
    std::string command = Quote(path) + " -quit";
    MOX_TRACE(2, kTrace, "Quilon-Shutdown: %s", command.c_str());
    auto process = compat::Processes().Start({command, ""});
    if (!process) return false;
    // A client that hangs must not hang the caller: it is left to itself.
    return (*process)->Wait(host::quilon::ClientTimeout());
  }
  std::string shutdown = FolderOf(path) + "shutdown";
  MOX_TRACE(2, kTrace, "Erzeuge Quilon-Shutdown: %s", shutdown.c_str());
  fs::path file = compat::MapPath(shutdown);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << "shutdown";
  out.close();
  if (!out) return false;
  std::error_code ec;  // every user may remove or rewrite the request
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::group_write | fs::perms::others_read | fs::perms::others_write, ec);
  return true;
}

void CMoxQuilon::Post(int code, std::intptr_t value) const {
  if (m_pMsgWnd) compat::PostMessage(m_pMsgWnd, kQuilonStatusMessage, static_cast<compat::WPARAM>(code), value);
}

bool CMoxQuilon::StartASync() {
  KillASync();
  m_bStopRequest = false;
  try {
    m_StartThread = std::make_unique<std::thread>([this] {
      compat::posix::NameThisThread("QuilonStart");  // "CMoxQuilon::StartThreadProc"
      if (!IsRunning() && !Start()) return;
      if (WaitUnlessStopped(m_bStopRequest, milliseconds(1000))) Post(eQlMsgClientRuns, 0);
    });
  } catch (const std::system_error&) {
    MOX_TRACE(1, kTrace, "CMoxQuilon::StartASync: kein Thread");
    return false;
  }
  return true;
}

void CMoxQuilon::KillASync() {
  if (!m_StartThread) return;
  m_bStopRequest = true;
  if (m_StartThread->joinable()) m_StartThread->join();
  m_StartThread.reset();
}

bool CMoxQuilon::InstitutionNetworkStatusASync() {
  if (!m_StatusThread) m_StatusThread = std::make_unique<StatusThread>();
  // The round asks with the values as they are now, so the caller may go on
  // changing this object while it runs.
  if (m_StatusThread->Request([snapshot = CMoxQuilon(*this)]() mutable { snapshot.StatusThreadProc(); })) return true;
  MOX_TRACE(1, kTrace, "CMoxQuilon::InstitutionNetworkStatusASync: kein Thread");
  return false;
}

void CMoxQuilon::StatusThreadProc() {
  QuilonNetworkStatus status = eQlStatusUnknown;
  std::string info;
  GetInstitutionNetworkStatus(status, info);
  int count = 0;
  if (status == eQlJoined) {
    int pending = 0;
    if (GetPendingConsultationRequestCount(pending).IsOK() && pending >= 1) {
      count = pending;
      status = eQlJoinedWithRequests;
    }
  }
  Post(eQlMsgInstitutionStatus, status);
  Post(eQlMsgPendingRequests, count);
  if (status == eQlDeactivated || status == eQlEnded) Post(eQlMsgDeactivated, 0);
  if (status == eQlConnectionLost) Post(eQlMsgConnectionLost, 0);
}
