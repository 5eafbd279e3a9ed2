#include "frame/FremdProg.h"

namespace frame {

using compat::HKEY_CURRENT_USER;
using compat::HKEY_LOCAL_MACHINE;

// Row order is the callers' index: never reorder.
const FremdProgRow FremdProgTable[kFremdProgCount] = {
    {HKEY_LOCAL_MACHINE, " ", "", ""},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\TeleMAIL.exe", "", ""},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Excel.exe", "", ""},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Msimn.exe", "", ""},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Exchng32.exe", "", ""},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Winword.exe", "", ""},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Scan32.exe", "", ""},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\McAfee\\VirusScan", "Scan32EXE", ""},
    {HKEY_LOCAL_MACHINE,
     "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\Components\\6BEA16D098850994AADC36382B376CE1",
     "758E1E8968EE4E34CA19F9980551B903", ""},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\ShadeGuide.exe", "", ""},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Network Associates\\TVD\\VirusScan\\AVConsol\\General", "szScannerExe", ""},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\McAfee\\Scan95", "Scan32EXE", ""},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Network Associates\\TVD\\NetShield NT\\CurrentVersion", "Scan32EXE", ""},
    {HKEY_CURRENT_USER, "SOFTWARE\\telemed\\telemed\\General", "InstallPath", ""},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Network Associates\\TVD\\VirusScan Enterprise\\CurrentVersion", "Scan32EXE", ""},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Network Associates\\TVD\\VirusScan Enterprise\\CurrentVersion", "szInstallDir",
     "scan32.exe"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Norman Data Defense Systems", "RootPath", "\\NVC\\bin\\nvcod.exe"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\telemed.exe", "", ""},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\McAfee\\DesktopProtection", "szInstallDir", "scan32.exe"},
};

}  // namespace frame
