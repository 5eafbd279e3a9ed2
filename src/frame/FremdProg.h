// The internals behind the program registry exports (include/moxfremd/FremdProg.h):
// the program location table, the registry reader and the process starts.
#pragma once
#include <cstdlib>
#include <string>

#include "compat/Registry.h"

namespace frame {

struct FremdProgRow {
  compat::HKEY root;
  const char* subkey;
  const char* valueName;  // "" is the key's default value
  const char* suffix;     // appended unchanged, no separator inserted
};
constexpr int kFremdProgCount = 19;
extern const FremdProgRow FremdProgTable[kFremdProgCount];

// The value as a NUL-terminated 8-bit string in a block from malloc (the
// caller frees it with free), or nullptr when the key or value is missing or
// of a type other than REG_SZ, REG_EXPAND_SZ (expanded), REG_DWORD ("%u"),
// REG_BINARY and REG_MULTI_SZ (as read).
char* ReadRegistryValue(compat::HKEY root, const char* subkey, const char* valueName);
// The same value as a text; false (value untouched) when ReadRegistryValue
// gives nothing.
bool ReadRegistryText(compat::HKEY root, const char* subkey, const char* valueName, std::string& value);

// Plain start; with `wait` waits without limit and stores the exit code.
// False only when the process could not be created.
bool RunProcess(const std::string& commandLine, bool wait, unsigned* exitCode);
// Starts through the shell's "runas" verb, waits, exit code.
bool RunElevated(const std::string& program, const std::string& parameters, unsigned* exitCode);
// RunElevated on Vista and later when the process is not elevated, else
// RunProcess of "\"program\" parameters" with waiting.
bool RunAsAdminIfNeeded(const std::string& program, const std::string& parameters, unsigned* exitCode);

// True when the process runs with administrator rights: here, as root.
bool IsProcessElevated();
// The Windows version code of this workstation: read from
// HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion ("CurrentMajorVersionNumber",
// "CurrentBuildNumber", "InstallationType"); without them, Windows 10 (25).
int GetWindowsVersionCode();

void AppendBackslash(std::string& path);

// %NAME% replaced from the environment; unknown names stay as written.
std::string ExpandEnvironmentStrings(const std::string& text);

}  // namespace frame
