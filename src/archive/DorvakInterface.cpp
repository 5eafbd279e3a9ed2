// IDorvakInterface: the typed calls of the archive program's automation
// object, the connection modes and the integration-file paths.
#include <filesystem>

#include "compat/PathMap.h"
#include "compat/Registry.h"
#include "frame/WorkstationSwitch.h"
#include "host/Paths.h"
#include "host/Trace.h"
#include "host/Workstation.h"
#include "host/records/KtDatabase.h"
#include "moxfremd/MoxArchiv.h"

using compat::Variant;

namespace {

constexpr const char* kProgId = "DORVAK.INTERFACE";

// Read once per process, as the suite keeps it.
bool ClientModeSetting() {
  // The function-local static is set once, on the first call. A later change to the "wstarcl"
  // switch has no effect until the process starts again.
  static const bool client = frame::IsWorkstationSwitchOn("wstarcl");
  return client;
}

}  // namespace

bool IDorvakInterface::DoCreateDispatchMode(int mode) {
  // Mode 1 forces client mode, and -1 follows the workstation switch. Any other value, for example
  // 0, connects locally.
  m_bClient = mode == 1 || (mode == -1 && ClientModeSetting());
  // The client workstation's object is made on the machine GetWorkstation
  // names; here both run where the registry of this root points.
  auto d = compat::CreateDispatch(kProgId);
  if (!d) {
    m_lastError = d.error().message;
    return false;
  }
  m_disp = *d;
  m_disp.SetCallTimeout(m_timeout);
  // Client mode also needs calls 70 and 73, each with true, to succeed. The && stops at the first
  // failure, and that failure's message stays in m_lastError.
  if (m_bClient && !(CallVoid(70, {Variant::Bool(true)}) && CallVoid(73, {Variant::Bool(true)}))) return false;
  return true;
}

std::string IDorvakInterface::GetWorkstation(bool withInstance, bool empty) {
  // The result is empty when `empty` is set or when the terminal server name differs from
  // ::GetWorkstation(). The leading :: calls the global function, not this member.
  if (empty || GetTerminalServer() != ::GetWorkstation()) return {};
  std::string text = dbLfdWorkstation;
  if (withInstance) text += dbLfdInstanz;
  return text;
}

// The stored value is also applied to each dispatch that DoCreateDispatchMode creates later.
void IDorvakInterface::SetCallTimeout(std::chrono::milliseconds t) {
  m_timeout = t;
  m_disp.SetCallTimeout(t);
}

// A failed call and a false answer both give false; only a non-empty m_lastError tells them apart,
// and Poll relies on that. The args are taken by reference so that callers can read the
// out-parameters back.
bool IDorvakInterface::CallBool(int id, std::vector<Variant>& args) {
  m_lastError.clear();
  auto r = m_disp.Invoke(id, compat::DISPATCH_METHOD, args);
  if (!r) {
    m_lastError = r.error().message;
    return false;
  }
  return r->AsBool().value_or(false);
}

std::string IDorvakInterface::CallText(int id, std::vector<Variant> args) {
  m_lastError.clear();
  auto r = m_disp.Invoke(id, compat::DISPATCH_METHOD, args);
  if (!r) m_lastError = r.error().message;
  return r ? r->AsString() : std::string();
}

// The result is -1 both when the call fails and when the answer is not a short.
int IDorvakInterface::CallShort(int id, std::vector<Variant> args) {
  m_lastError.clear();
  auto r = m_disp.Invoke(id, compat::DISPATCH_METHOD, args);
  if (!r) m_lastError = r.error().message;
  return r ? r->AsShort().value_or(-1) : -1;
}

bool IDorvakInterface::CallVoid(int id, std::vector<Variant> args) {
  m_lastError.clear();
  auto r = m_disp.Invoke(id, compat::DISPATCH_METHOD, args);
  if (!r) m_lastError = r.error().message;
  return r.ok();
}

bool IDorvakInterface::PutBool(int id, bool value) {
  m_lastError.clear();
  auto st = m_disp.Put(id, Variant::Bool(value));
  if (!st) m_lastError = st.error().message;
  return st.ok();
}

// Spaces in the workstation text become '0'. For example, workstation " 7" gives the folder
// KTTEMP07.
std::string IDorvakInterface::ExchangeFolder() {
  std::string ws = GetWorkstation(true, false);
  for (char& c : ws)
    if (c == ' ') c = '0';
  std::string folder;
  if (m_bClient) {
    std::string server = compat::RegReadText(compat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Kt\\PACS", "ServerName");
    // With ServerName "PACS1" and workstation "07" this gives \\PACS1\KTPACS\KTTEMP07. Without a
    // ServerName value the host is FileSrv.
    folder = "\\\\" + (server.empty() ? std::string("FileSrv") : server) + "\\KTPACS\\KTTEMP" + ws;
  } else {
    folder = GetMoxTempPath() + "KTTEMP" + ws;
  }
  // The trailing backslash lets callers append a file name directly. The folder is never empty at
  // this point.
  if (folder.back() != '\\') folder += '\\';
  std::error_code ec;
  // Errors from creating the directories are ignored, and the folder is returned in any case.
  std::filesystem::create_directories(compat::MapPath(folder), ec);
  return folder;
}

std::string IDorvakInterface::GetIntegrationFilePath(bool xml, bool exchangeFolder) {
  std::string path;
  // The exchange folder gets fixed file names. Otherwise the archive is asked for the path (67 for
  // XML, 14 for DAT), and the result is empty while not connected.
  if (exchangeFolder) path = ExchangeFolder() + (xml ? "KTTREFFE.XML" : "KTTREFFE.DAT");
  else if (IsConnected()) path = CallText(xml ? 67 : 14);
  MOX_TRACE(3, "archiv", "IDorvakInterfaceEx::GetIntegrationFilePath(%d,%d,%d): %s", xml ? 1 : 0, exchangeFolder ? 1 : 0,
            m_bClient ? 1 : 0, path.c_str());
  return path;
}
