/*
 * Emulates the service control manager over a text table in the root: every read rereads
 * services.txt, and every state change rereads, edits and atomically rewrites it under the named
 * lock "~services", so other processes see changes at once. Handles are heap ScHandleTag objects
 * recorded in a process-wide set; Valid checks membership and kind before any dereference, so a
 * closed or never-issued pointer yields ERROR_INVALID_HANDLE. A service handle carries the table's
 * spelling of the name and the requested access, which Modify checks against each operation's
 * needs. Failures are left in SetLastError and the call returns false or null.
 */
#include "compat/ServiceControl.h"

#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>
#include <vector>

#include "compat/LastError.h"
#include "compat/NamedLock.h"
#include "compat/PathMap.h"
#include "compat/posix/AtomicFile.h"

namespace compat {

struct ScHandleTag {
  bool manager;
  std::string name;  // service handles: the name as opened
  DWORD access;
};

namespace {

struct Entry {
  std::string name;
  DWORD state;
};

// Guards only the handle set; the table file is guarded by the named lock.
std::mutex g_handlesMutex;
std::set<SC_HANDLE> g_handles;

std::filesystem::path TableFile() { return RootDir() / "services.txt"; }

// Any state other than running or paused is written as stopped.
const char* StateWord(DWORD state) {
  return state == SERVICE_RUNNING ? "running" : state == SERVICE_PAUSED ? "paused" : "stopped";
}

std::optional<DWORD> ParseState(std::string_view word) {
  if (word == "stopped") return SERVICE_STOPPED;
  if (word == "running") return SERVICE_RUNNING;
  if (word == "paused") return SERVICE_PAUSED;
  return std::nullopt;
}

// Lines that are not "Name=state" are kept out of the table (and dropped on the next write).
std::vector<Entry> ReadTable() {
  std::vector<Entry> out;
  // A missing file gives an empty stream and so an empty table.
  std::ifstream in(TableFile(), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // WriteTable ends lines with CRLF, so the CR is stripped before parsing.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto eq = line.find('=');
    // Skips lines without '=' or with an empty name. State words match case-sensitively:
    // "Spooler=Running" is dropped.
    if (eq == 0 || eq == std::string::npos) continue;
    if (auto state = ParseState(line.substr(eq + 1))) out.push_back({line.substr(0, eq), *state});
  }
  return out;
}

support::Status WriteTable(const std::vector<Entry>& table) {
  std::ostringstream text;
  for (const auto& e : table) text << e.name << '=' << StateWord(e.state) << "\r\n";
  return posix::WriteFileAtomic(TableFile(), text.str());
}

Entry* Find(std::vector<Entry>& table, std::string_view name) {
  for (auto& e : table)
    if (NamesEqualNoCase(e.name, name)) return &e;
  return nullptr;
}

bool Valid(SC_HANDLE h, bool manager) {
  std::lock_guard<std::mutex> lock(g_handlesMutex);
  // Short-circuit order matters: h is dereferenced only once it is known to be an issued handle.
  return h && g_handles.count(h) && h->manager == manager;
}

SC_HANDLE NewHandle(bool manager, std::string name, DWORD access) {
  auto* h = new ScHandleTag{manager, std::move(name), access};
  std::lock_guard<std::mutex> lock(g_handlesMutex);
  g_handles.insert(h);
  return h;
}

// Read-modify-write of one service under the table's lock. `change` returns
// the Win32 error (0: write the table).
template <typename Change>
bool Modify(SC_HANDLE service, DWORD needAccess, Change change) {
  if (!Valid(service, false)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // Access is checked before taking the lock, so a denied call never waits on the table.
  if ((service->access & needAccess) != needAccess) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  NamedLock lock("~services");
  if (!lock.Lock(std::chrono::seconds(10))) {
    SetLastError(ERROR_SERVICE_DATABASE_LOCKED);
    return false;
  }
  auto table = ReadTable();
  Entry* e = Find(table, service->name);
  if (!e) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return false;
  }
  DWORD before = e->state;
  if (DWORD error = change(*e)) {
    SetLastError(error);
    return false;
  }
  // The table is written only when the state changed, so INTERROGATE, pausing a paused service or
  // continuing a running one succeed without a write. A failed write is reported as
  // ERROR_SERVICE_DATABASE_LOCKED.
  if (e->state != before && !WriteTable(table)) {
    SetLastError(ERROR_SERVICE_DATABASE_LOCKED);
    return false;
  }
  return true;
}

void Fill(SERVICE_STATUS* status, DWORD state) {
  if (!status) return;
  *status = SERVICE_STATUS{};
  status->dwCurrentState = state;
  // A stopped service accepts no controls; running and paused accept stop and pause/continue.
  status->dwControlsAccepted = state == SERVICE_STOPPED ? 0 : SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE;
}

}  // namespace

SC_HANDLE OpenSCManager(const char* machineName, const char* databaseName, DWORD access) {
  if (machineName && *machineName) {
    SetLastError(ERROR_SERVICE_NOT_FOUND_MACHINE);
    return nullptr;
  }
  return NewHandle(true, {}, access);
}

SC_HANDLE OpenService(SC_HANDLE manager, std::string_view serviceName, DWORD access) {
  if (!Valid(manager, true)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto table = ReadTable();
  Entry* e = Find(table, serviceName);
  if (!e) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }
  // Stores the table's spelling; if the service is removed later, calls through this handle answer
  // ERROR_SERVICE_DOES_NOT_EXIST.
  return NewHandle(false, e->name, access);
}

bool StartService(SC_HANDLE service, DWORD argc, const char** argv) {
  return Modify(service, SERVICE_START, [](Entry& e) -> DWORD {
    if (e.state != SERVICE_STOPPED) return ERROR_SERVICE_ALREADY_RUNNING;
    e.state = SERVICE_RUNNING;
    return 0;
  });
}

bool ControlService(SC_HANDLE service, DWORD control, SERVICE_STATUS* status) {
  // INTERROGATE and unknown controls need no access (any mask passes a zero check); an unknown
  // control then gets ERROR_INVALID_SERVICE_CONTROL from the lambda.
  DWORD need = control == SERVICE_CONTROL_STOP                                          ? SERVICE_STOP
               : control == SERVICE_CONTROL_PAUSE || control == SERVICE_CONTROL_CONTINUE ? SERVICE_PAUSE_CONTINUE
                                                                                          : 0;
  // Captures the resulting state inside the lock so Fill can report it after Modify returns.
  DWORD after = 0;
  bool ok = Modify(service, need, [&](Entry& e) -> DWORD {
    switch (control) {
      case SERVICE_CONTROL_STOP:
        if (e.state == SERVICE_STOPPED) return ERROR_SERVICE_NOT_ACTIVE;
        e.state = SERVICE_STOPPED;
        break;
      case SERVICE_CONTROL_PAUSE:
        if (e.state == SERVICE_STOPPED) return ERROR_SERVICE_NOT_ACTIVE;
        e.state = SERVICE_PAUSED;
        break;
      case SERVICE_CONTROL_CONTINUE:
        if (e.state == SERVICE_STOPPED) return ERROR_SERVICE_NOT_ACTIVE;
        e.state = SERVICE_RUNNING;
        break;
      case SERVICE_CONTROL_INTERROGATE:
        if (e.state == SERVICE_STOPPED) return ERROR_SERVICE_NOT_ACTIVE;
        break;
      default:
        return ERROR_INVALID_SERVICE_CONTROL;
    }
    after = e.state;
    return 0;
  });
  if (ok) Fill(status, after);
  return ok;
}

bool QueryServiceStatus(SC_HANDLE service, SERVICE_STATUS* status) {
  // A null status pointer is also answered with ERROR_INVALID_HANDLE. The state is read without
  // the lock, since writers replace the file whole.
  if (!Valid(service, false) || !status) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  auto state = ServiceState(service->name);
  if (!state) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return false;
  }
  Fill(status, *state);
  return true;
}

bool CloseServiceHandle(SC_HANDLE handle) {
  {
    std::lock_guard<std::mutex> lock(g_handlesMutex);
    // Erasing under the lock before deleting makes a second close of the same pointer fail instead
    // of deleting it twice.
    if (!handle || !g_handles.erase(handle)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
  }
  delete handle;
  return true;
}

support::Status InstallService(std::string_view name, DWORD state) {
  // These characters would break the one "Name=state" line per service that ReadTable parses.
  if (name.empty() || name.find_first_of("=\r\n") != std::string_view::npos)
    return support::MakeError(support::Errc::InvalidArgument, "invalid service name");
  if (state != SERVICE_STOPPED && state != SERVICE_RUNNING && state != SERVICE_PAUSED)
    return support::MakeError(support::Errc::InvalidArgument, "invalid service state");
  NamedLock lock("~services");
  if (!lock.Lock(std::chrono::seconds(10))) return support::MakeError(support::Errc::Busy, "service table locked");
  auto table = ReadTable();
  // A name matching without regard to case replaces that entry's state and keeps its stored
  // spelling.
  if (Entry* e = Find(table, name)) {
    e->state = state;
  } else {
    table.push_back({std::string(name), state});
  }
  return WriteTable(table);
}

support::Status RemoveService(std::string_view name) {
  NamedLock lock("~services");
  if (!lock.Lock(std::chrono::seconds(10))) return support::MakeError(support::Errc::Busy, "service table locked");
  auto table = ReadTable();
  auto before = table.size();
  // Removes every entry matching without regard to case, including spellings that differ only in
  // case.
  std::erase_if(table, [&](const Entry& e) { return NamesEqualNoCase(e.name, name); });
  if (table.size() == before) return support::MakeError(support::Errc::NotFound, "no such service");
  return WriteTable(table);
}

std::optional<DWORD> ServiceState(std::string_view name) {
  auto table = ReadTable();
  if (Entry* e = Find(table, name)) return e->state;
  return std::nullopt;
}

}  // namespace compat
