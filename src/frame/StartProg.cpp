/*
 * Starts external programs for the exported StartProg entries, and resolves the paths of
 * third-party programs from the registry through the rows of FremdProgTable. RunProcess starts a
 * command line and can wait for its exit code. RunAsAdminIfNeeded goes through the shell's "runas"
 * verb when GetWindowsVersionCode reports 12 or higher and the process is not elevated.
 */
#include <cstdint>

#include "compat/LastError.h"
#include "compat/Process.h"
#include "compat/Services.h"
#include "frame/FremdProg.h"
#include "host/ExportGuard.h"
#include "moxfremd/FremdProg.h"

namespace frame {

bool RunProcess(const std::string& commandLine, bool wait, unsigned* exitCode) {
  auto process = compat::Processes().Start(compat::ProcessStart{commandLine, {}});
  if (!process) {
    // CreateProcess leaves the reason in the last error; callers show it.
    support::Errc code = process.error().code;
    // Access denied and invalid argument map to their own codes; every other start failure reports
    // file not found.
    compat::SetLastError(code == support::Errc::AccessDenied       ? compat::ERROR_ACCESS_DENIED
                         : code == support::Errc::InvalidArgument ? compat::ERROR_INVALID_PARAMETER
                                                                  : compat::ERROR_FILE_NOT_FOUND);
    return false;
  }
  if (wait) {
    (*process)->Wait(compat::kWaitInfinite);
    // An exit code that cannot be read is reported as 0.
    if (exitCode) *exitCode = static_cast<unsigned>((*process)->ExitCode().value_or(0));
  }
  return true;
}

bool RunElevated(const std::string& program, const std::string& parameters, unsigned* exitCode) {
  auto process = compat::Shell().Execute("runas", program, parameters, {});
  if (!process) return false;
  (*process)->Wait(compat::kWaitInfinite);
  if (exitCode) *exitCode = static_cast<unsigned>((*process)->ExitCode().value_or(0));
  return true;
}

bool RunAsAdminIfNeeded(const std::string& program, const std::string& parameters, unsigned* exitCode) {
  if (GetWindowsVersionCode() >= 12 && !IsProcessElevated()) return RunElevated(program, parameters, exitCode);
  // Quoting keeps a path with blanks as one argument: C:\Program Files\x.exe with -a becomes
  // "C:\Program Files\x.exe" -a.
  std::string commandLine = "\"" + program + "\"";
  if (!parameters.empty()) commandLine += " " + parameters;
  return RunProcess(commandLine, true, exitCode);
}

bool IsProcessElevated() { return compat::CurrentServices().elevated(); }

void AppendBackslash(std::string& path) {
  if (path.empty() || path.back() != '\\') path += '\\';
}

}  // namespace frame

extern "C" {

bool GetFremdProgPath(int index, std::string& path) try {
  if (index < 0 || index >= frame::kFremdProgCount) return false;
  const frame::FremdProgRow& row = frame::FremdProgTable[index];
  char* value = frame::ReadRegistryValue(row.root, row.subkey, row.valueName);
  if (!value) return false;
  // The row's suffix is appended as is; an empty suffix returns the registry value unchanged.
  path = std::string(value) + row.suffix;
  std::free(value);
  return true;
} MOX_EXPORT_CATCH("frame", false)

int StartProgEx(const char* commandLine, bool wait) try {
  if (!commandLine) return 0;
  // Returns 1 when the process started, and 0 for a null command line or a failed start.
  return frame::RunProcess(commandLine, wait, nullptr) ? 1 : 0;
} MOX_EXPORT_CATCH("frame", 0)

int StartProg(const char* commandLine) { return StartProgEx(commandLine, true); }
}
