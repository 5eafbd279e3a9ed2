// Where the quality-management programs are: the web-based program's address,
// installation folder and services, the folders of the lists, the shortcuts.
#include <chrono>
#include <thread>

#include "compat/PathMap.h"
#include "compat/Registry.h"
#include "compat/ServiceControl.h"
#include "compat/ShellLink.h"
#include "frame/FremdProg.h"
#include "host/MsgBox.h"
#include "host/Paths.h"
#include "host/ServiceUrl.h"
#include "host/Trace.h"
#include "host/Workstation.h"
#include "qm/diaQuaMaWahl.h"
#include "support/Atoi.h"

namespace {

using compat::HKEY_LOCAL_MACHINE;

// Both registry spellings are tried, and the hyphenated one comes first wherever the two are
// listed together.
constexpr const char* kVarda = "SOFTWARE\\QM-Varda";
constexpr const char* kVardaOld = "SOFTWARE\\QM Varda";

// The first of the (key, value) pairs that exists, else empty.
std::string FirstValue(std::initializer_list<std::pair<const char*, const char*>> places) {
  // The first place whose read succeeds wins, so the order of the list is the order of preference.
  std::string value;
  for (const auto& [key, name] : places)
    if (frame::ReadRegistryText(HKEY_LOCAL_MACHINE, key, name, value)) return value;
  return {};
}

// Only checks that the key under HKEY_LOCAL_MACHINE can be opened for reading; the handle is
// closed at once.
bool KeyExists(const char* subKey) {
  compat::HKEY key = nullptr;
  if (compat::RegOpenKeyEx(HKEY_LOCAL_MACHINE, subKey, 0, compat::KEY_READ, &key) != compat::ERROR_SUCCESS)
    return false;
  compat::RegCloseKey(key);
  return true;
}

// Wakes one service; true when it was paused or stopped and was told to run.
bool WakeService(compat::SC_HANDLE manager, const std::string& name) {
  using namespace compat;
  // A running, pending or other state leaves the service alone and gives false. The results of
  // ControlService and StartService are not checked, so a paused or stopped service counts as
  // woken even if that call fails.
  SC_HANDLE service = OpenService(manager, name, SERVICE_QUERY_STATUS | SERVICE_START | SERVICE_PAUSE_CONTINUE);
  if (!service) return false;
  SERVICE_STATUS status;
  bool woken = false;
  if (QueryServiceStatus(service, &status)) {
    if (status.dwCurrentState == SERVICE_PAUSED) {
      woken = true;
      ControlService(service, SERVICE_CONTROL_CONTINUE, &status);
    } else if (status.dwCurrentState == SERVICE_STOPPED) {
      woken = true;
      StartService(service);
    }
  }
  CloseServiceHandle(service);
  return woken;
}

}  // namespace

namespace qm {

// KeinHalt shows caption and text for the whole run, and EndeKeinHalt closes it on every path. If
// the service manager cannot be opened, 0 is returned.
int WakeServices(const std::vector<std::string>& names, const std::string& caption, const std::string& text) {
  KeinHalt(caption, text);
  int woken = 0;
  if (compat::SC_HANDLE manager =
          compat::OpenSCManager(nullptr, nullptr, compat::SC_MANAGER_CONNECT | compat::SC_MANAGER_ENUMERATE_SERVICE)) {
    for (const auto& name : names) woken += WakeService(manager, name) ? 1 : 0;
    // The wait happens only when at least one service was told to run, giving it time to come up;
    // its length in milliseconds comes from the machine setting QMServiceWaitMs.
    if (woken > 0) {
      const auto ms = GetMoxMachineNumber("QMServiceWaitMs", 5000, 0, 60000);
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    compat::CloseServiceHandle(manager);
  }
  EndeKeinHalt();
  MOX_TRACE(2, "QM", "%d of %zu services woken", woken, names.size());
  return woken;
}

// Names take precedence over folders: each name is tried in the user's desktop folder, then in the
// common one. The first link that reads gives its full path, and the result is empty when none
// does.
std::string FindDesktopShortcut(const std::vector<std::string>& names) {
  for (const auto& name : names)
    for (int csidl : {compat::CSIDL_DESKTOPDIRECTORY, compat::CSIDL_COMMON_DESKTOPDIRECTORY}) {
      const std::string path = compat::GetSpecialFolderPath(csidl) + name;
      if (compat::ReadShellLink(path).ok()) return path;
    }
  return {};
}

}  // namespace qm

std::string CdiaQuaMaWahl::GetQMVardaURL() {
  const std::string server = FirstValue({{kVarda, "ServerNameShort"},
                                         {kVardaOld, "ServerNameShort"},
                                         {kVarda, "ServerName"},
                                         {kVardaOld, "ServerName"}});
  const std::string port = FirstValue({{kVarda, "ApachePort"}, {kVardaOld, "ApachePort"}});
  if (server.empty() || port.empty()) return {};
  auto url = host::ExpandServiceUrl("http://" + server + ":" + port);
  // An address that ExpandServiceUrl rejects is traced and treated like a missing one.
  if (!url) {
    MOX_TRACE(1, "QM", "QM-Varda address: %s", url.error().message.c_str());
    return {};
  }
  return *url;
}

std::string CdiaQuaMaWahl::GetQMVardaInstallPath() {
  std::string path;
  if (!frame::ReadRegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\ej-technologies\\install4j\\installations",
                               "instdir1654-6449-3063-6204", path))
    return {};
  // The result is empty when the value is missing; otherwise it ends with a backslash, so file
  // names can be appended directly.
  frame::AppendBackslash(path);
  return path;
}

void CdiaQuaMaWahl::StartQMVardaServices() {
  // Nothing is started unless this registry key exists.
  if (!KeyExists("SOFTWARE\\Apache Software Foundation\\Procrun 2.0\\QMVTomcat")) return;
  qm::WakeServices({"QMVTomcat", "QMVPostgreSQL"}, "Kelto PLANORA", "Starte Kelto PLANORA Server...");
}

std::string CdiaQuaMaWahl::GetQMPath(const std::string& list) {
  std::string path = GetMoxDataPath() + "qm\\";
  // Lists 46, 36, 228 and 128 share a subfolder, and every other number uses the plain qm folder;
  // for example, "46" gives GetMoxDataPath() + "qm\MDR Labor\".
  switch (support::Atoi(list)) {
    case 46: case 36: case 228: case 128: path += "MDR Labor\\"; break;
    default: break;
  }
  return path;
}

std::string CdiaQuaMaWahl::GetQuaMaURL() {
  // The web program's address wins. Only without it is a desktop shortcut consulted, and its
  // arguments are returned as the address; the result is empty when neither exists.
  if (std::string url = GetQMVardaURL(); !url.empty()) return url;
  const std::string shortcut = qm::FindDesktopShortcut({"QuaMaSoft.lnk", "QuaMaSoft QM-Handbuch.lnk"});
  if (shortcut.empty()) return {};
  return compat::ReadShellLink(shortcut)->arguments;
}
