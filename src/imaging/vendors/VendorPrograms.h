// Where the vendor imaging programs are installed: SIDEXIS, the Kodak dental
// imaging program and byzz, as the registry and the parameter pool name them.
// Every path is a Windows path; a program counts as found only when its file
// exists.
#pragma once
#include <string>

namespace imaging::vendors {

// The SIDEXIS program: HKLM "SOFTWARE\Sirona Dental Systems\Paths" "VZSIDEXIS"
// + "sidexis.exe", else HKLM "SOFTWARE\Sirona\SIDEXIS4" "InstallLocation" +
// "XG\sidexis.exe" (a backslash put between when missing). Empty: not found.
std::string FindSidexis();
// The SIDEXIS mailbox file of this workstation: the value of the
// workstation parameter "wstrntp%03d" (group 0). Empty: none.
std::string SidexisMailbox();

enum class KodakLookup { Found, NoInstallation, NoProgram };
// The Kodak program: HKLM "SOFTWARE\Keltowerk\Mox" "TWExeDir", else HKCR
// "TROPHY" "InstallDir", plus "tw.exe". `path` is set when found.
KodakLookup FindKodak(std::string& path);

// The byzz data directory: HKLM "Software\byteworks\byzz\Settings" "DBPath",
// only when that folder exists. Empty: not found.
std::string ByzzDataDir();
// The byzz program: "byzz.exe" in the data directory, else the registered
// open command of "byzz.Document" (every "%1" and every pair of double quotes
// removed, trailing blanks trimmed). Empty when neither exists.
std::string FindByzz(const std::string& dataDir);

// The key of byzz's open command under HKEY_CLASSES_ROOT.
inline constexpr const char* kByzzOpenKey = "byzz.Document\\shell\\open";

}  // namespace imaging::vendors
