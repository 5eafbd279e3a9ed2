// Desktop shortcuts (".lnk") and the desktop folders they lie in.
//
// A shortcut here is a small text file of our own in INI form, not the
// binary shell-link format:
//
//   [Shortcut]
//   Target=C:\Programme\QuaMaSoft\client.exe
//   Arguments=http://qm-server/index.php
//   WorkingDirectory=C:\Programme\QuaMaSoft
//
// The desktop folders are those Windows records under
// "Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders":
// "Desktop" in HKEY_CURRENT_USER (default "C:\Users\Mox\Desktop") and
// "Common Desktop" in HKEY_LOCAL_MACHINE (default "C:\Users\Public\Desktop");
// the user's application-data folder is "AppData" in HKEY_CURRENT_USER
// (default "C:\Users\Mox\AppData\Roaming").
#pragma once
#include <string>

#include "support/Result.h"

namespace compat {

constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_COMMON_DESKTOPDIRECTORY = 0x0019;
constexpr int CSIDL_APPDATA = 0x001A;

// The folder of `csidl` (one of the three above), ending in a backslash;
// empty for any other number.
std::string GetSpecialFolderPath(int csidl);

struct ShellLink {
  std::string target;
  std::string arguments;
  std::string workingDirectory;
};

// Reads the shortcut `path` (a Windows path). NotFound when the file is
// missing, Parse when it names no target.
support::Result<ShellLink> ReadShellLink(const std::string& path);
// Writes it (folder made); refused as the INI writer refuses line breaks.
support::Status WriteShellLink(const std::string& path, const ShellLink& link);

}  // namespace compat
