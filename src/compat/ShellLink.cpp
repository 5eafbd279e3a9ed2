/*
 * Reads and writes shortcuts as INI text in the [Shortcut] section through the profile functions.
 * It also finds the desktop and application-data folders under the Explorer Shell Folders key,
 * falling back to fixed defaults.
 */
#include "compat/ShellLink.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "compat/PathMap.h"
#include "compat/Profile.h"
#include "compat/Registry.h"

namespace compat {

namespace {

constexpr const char* kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const char* kSection = "Shortcut";

// Compares case-insensitively byte by byte. The four-iterator std::equal also requires equal
// lengths.
bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::string Folder(HKEY root, const char* name, const char* fallback) {
  std::string path = fallback;
  // Values whose data is empty are skipped. If several names match in different case, the last one
  // read wins.
  if (auto key = RegReadKey(root, kShellFolders); key.ok())
    for (const auto& value : key->values)
      if (SameName(value.name, name) && !value.data.empty()) path = value.data;
  while (!path.empty() && path.back() == '\0') path.pop_back();
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path;
}

}  // namespace

std::string GetSpecialFolderPath(int csidl) {
  if (csidl == CSIDL_DESKTOPDIRECTORY) return Folder(HKEY_CURRENT_USER, "Desktop", "C:\\Users\\Mox\\Desktop");
  if (csidl == CSIDL_COMMON_DESKTOPDIRECTORY)
    return Folder(HKEY_LOCAL_MACHINE, "Common Desktop", "C:\\Users\\Public\\Desktop");
  if (csidl == CSIDL_APPDATA) return Folder(HKEY_CURRENT_USER, "AppData", "C:\\Users\\Mox\\AppData\\Roaming");
  // Any other CSIDL gives an empty string.
  return {};
}

support::Result<ShellLink> ReadShellLink(const std::string& path) {
  std::error_code ec;
  // The existence check uses the mapped host path, while the profile reads take the Windows path
  // itself.
  if (!std::filesystem::is_regular_file(MapPath(path), ec))
    return support::MakeError(support::Errc::NotFound, "no shortcut " + path);
  ShellLink link{profile::ReadString(path, kSection, "Target"), profile::ReadString(path, kSection, "Arguments"),
                 profile::ReadString(path, kSection, "WorkingDirectory")};
  // Only the target is required; empty Arguments or WorkingDirectory are accepted.
  if (link.target.empty()) return support::MakeError(support::Errc::Parse, "the shortcut " + path + " names no target");
  return link;
}

support::Status WriteShellLink(const std::string& path, const ShellLink& link) {
  std::error_code ec;
  // Makes the shortcut's folder on the host side. Its error is not checked here.
  std::filesystem::create_directories(MapPath(path).parent_path(), ec);
  // Writes Target, Arguments and WorkingDirectory in that order and stops at the first failure.
  // Keys written before the failure stay in the file.
  for (auto [key, value] : {std::pair{"Target", &link.target}, {"Arguments", &link.arguments},
                            {"WorkingDirectory", &link.workingDirectory}})
    if (auto st = profile::WriteString(path, kSection, key, *value); !st) return st;
  return {};
}

}  // namespace compat
