// The service control manager, as far as integrations start, stop, pause and
// query services. The service table lives in <root>/services.txt, one line
// "Name=state" (stopped, running, paused), so a test or an operator can set it
// up and see it; changes take effect at once (no pending states) and are
// written atomically under a machine-wide lock. Names compare without regard
// to case. Only the local machine exists.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "compat/LastError.h"
#include "support/Result.h"

namespace compat {

using DWORD = std::uint32_t;
struct ScHandleTag;
using SC_HANDLE = ScHandleTag*;

constexpr DWORD SC_MANAGER_ALL_ACCESS = 0xF003F;
constexpr DWORD SC_MANAGER_CONNECT = 0x0001;
constexpr DWORD SC_MANAGER_ENUMERATE_SERVICE = 0x0004;
constexpr DWORD SERVICE_QUERY_STATUS = 0x0004;
constexpr DWORD SERVICE_START = 0x0010;
constexpr DWORD SERVICE_STOP = 0x0020;
constexpr DWORD SERVICE_PAUSE_CONTINUE = 0x0040;
constexpr DWORD SERVICE_ALL_ACCESS = 0xF01FF;

constexpr DWORD SERVICE_WIN32_OWN_PROCESS = 0x10;
constexpr DWORD SERVICE_STOPPED = 1;
constexpr DWORD SERVICE_RUNNING = 4;
constexpr DWORD SERVICE_PAUSED = 7;

constexpr DWORD SERVICE_CONTROL_STOP = 1;
constexpr DWORD SERVICE_CONTROL_PAUSE = 2;
constexpr DWORD SERVICE_CONTROL_CONTINUE = 3;
constexpr DWORD SERVICE_CONTROL_INTERROGATE = 4;

constexpr DWORD SERVICE_ACCEPT_STOP = 0x1;
constexpr DWORD SERVICE_ACCEPT_PAUSE_CONTINUE = 0x2;

// The error numbers left in compat::GetLastError() are those of compat/LastError.h.

struct SERVICE_STATUS {
  DWORD dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  DWORD dwCurrentState = 0;
  DWORD dwControlsAccepted = 0;
  DWORD dwWin32ExitCode = 0;
  DWORD dwServiceSpecificExitCode = 0;
  DWORD dwCheckPoint = 0;
  DWORD dwWaitHint = 0;
};

// machineName null or empty: this machine (any other fails). database is ignored.
SC_HANDLE OpenSCManager(const char* machineName, const char* databaseName, DWORD access);
// Null (ERROR_SERVICE_DOES_NOT_EXIST) when the service is not in the table.
SC_HANDLE OpenService(SC_HANDLE manager, std::string_view serviceName, DWORD access);
// Stopped -> running; ERROR_SERVICE_ALREADY_RUNNING when not stopped.
bool StartService(SC_HANDLE service, DWORD argc = 0, const char** argv = nullptr);
// STOP (running or paused -> stopped), PAUSE (running -> paused), CONTINUE
// (paused -> running), INTERROGATE; the resulting status goes to *status.
bool ControlService(SC_HANDLE service, DWORD control, SERVICE_STATUS* status);
bool QueryServiceStatus(SC_HANDLE service, SERVICE_STATUS* status);
bool CloseServiceHandle(SC_HANDLE handle);

// The table itself (init steps, demo, tests): adds or replaces a service
// with the given state; a name must be non-empty without '=', CR or LF.
support::Status InstallService(std::string_view name, DWORD state = SERVICE_STOPPED);
support::Status RemoveService(std::string_view name);
// The state of a service, nothing when it is not installed.
std::optional<DWORD> ServiceState(std::string_view name);

}  // namespace compat
