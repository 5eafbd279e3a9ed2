/*
 * Finds the vendor imaging programs and the byzz data folder from registry values, read through
 * frame::ReadRegistryText. The result counts only when the file or folder it points to exists.
 * InFolder and ExistingFile build each candidate, so a finder gives an empty string (or a
 * KodakLookup value) instead of failing. SidexisMailbox reads the read-only practice database
 * instead of the registry. FindByzz looks first in the folder that ByzzDataDir returns.
 */
#include "imaging/vendors/VendorPrograms.h"

#include <filesystem>

#include "compat/PathMap.h"
#include "frame/FremdProg.h"
#include "frame/WorkstationSwitch.h"
#include "host/KtFiles.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPools.h"

namespace imaging::vendors {
namespace {

bool ReadValue(compat::HKEY root, const char* subkey, const char* name, std::string& value) {
  return frame::ReadRegistryText(root, subkey, name, value);
}

std::string InFolder(std::string folder, const char* file) {
  frame::AppendBackslash(folder);
  return folder + file;
}

std::string ExistingFile(const std::string& path) { return FileExists(path) ? path : std::string(); }

void RemoveAll(std::string& text, const std::string& what) {
  for (size_t p; (p = text.find(what)) != std::string::npos;) text.erase(p, what.size());
}

}  // namespace

// A first key that names a folder without sidexis.exe does not stop the search; the SIDEXIS4 key
// is then tried.
std::string FindSidexis() {
  std::string dir;
  if (ReadValue(compat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Sirona Dental Systems\\Paths", "VZSIDEXIS", dir))
    if (std::string exe = ExistingFile(InFolder(dir, "sidexis.exe")); !exe.empty()) return exe;
  if (ReadValue(compat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Sirona\\SIDEXIS4", "InstallLocation", dir))
    return ExistingFile(InFolder(dir, "XG\\sidexis.exe"));
  return {};
}

std::string SidexisMailbox() {
  if (!dbDatabaseRO.IsOpen()) return {};
  CZParPool pool(dbDatabaseRO);
  std::string value;
  return pool.RestoreParam(0, frame::WorkstationSwitchName("wstrntp"), value) ? value : std::string();
}

KodakLookup FindKodak(std::string& path) {
  std::string dir;
  // The HKCR key is read only when the HKLM one cannot be. NoInstallation means neither key could
  // be read, and NoProgram means tw.exe is missing from the folder named; `path` is left untouched
  // in both cases.
  if (!ReadValue(compat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Keltowerk\\Mox", "TWExeDir", dir) &&
      !ReadValue(compat::HKEY_CLASSES_ROOT, "TROPHY", "InstallDir", dir))
    return KodakLookup::NoInstallation;
  std::string exe = InFolder(dir, "tw.exe");
  if (!FileExists(exe)) return KodakLookup::NoProgram;
  path = exe;
  return KodakLookup::Found;
}

std::string ByzzDataDir() {
  std::string dir;
  if (!ReadValue(compat::HKEY_LOCAL_MACHINE, "Software\\byteworks\\byzz\\Settings", "DBPath", dir)) return {};
  std::error_code ec;
  // The existence test uses the host path from compat::MapPath, but the unmapped registry text is
  // what is returned.
  return !dir.empty() && std::filesystem::exists(compat::MapPath(dir), ec) ? dir : std::string();
}

std::string FindByzz(const std::string& dataDir) {
  if (std::string exe = ExistingFile(InFolder(dataDir, "byzz.exe")); !exe.empty()) return exe;
  std::string command;
  if (!ReadValue(compat::HKEY_CLASSES_ROOT, kByzzOpenKey, "command", command)) return {};
  // Example: the command C:\byzz\byzz.exe "%1" becomes C:\byzz\byzz.exe "" here, then
  // C:\byzz\byzz.exe plus a blank after the quote pair goes, then C:\byzz\byzz.exe once trailing
  // blanks are cut.
  RemoveAll(command, "%1");
  RemoveAll(command, "\"\"");
  command.erase(command.find_last_not_of(' ') + 1);
  return ExistingFile(command);
}

}  // namespace imaging::vendors
