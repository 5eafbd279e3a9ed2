// `moxfremd init --demo`: installs the simulated archive program as
// C:\Programme\Kelto\Arvelon\Arvelon.exe, registers it as the automation
// server of "DORVAK.INTERFACE", and writes its product version and settings.
#include <filesystem>
#include <fstream>

#include "compat/InstallDirs.h"
#include "compat/PathMap.h"
#include "compat/ProgramScript.h"
#include "compat/Registry.h"
#include "compat/RootSetup.h"

namespace {

constexpr const char* kFolder = "C:\\Programme\\Kelto\\Arvelon";
// This CLSID ties the ProgID key to the LocalServer32 path below.
constexpr const char* kClsid = "{2F1A7C3E-5B9D-4E60-8A11-6C0D4E7B9A52}";
constexpr const char* kVersion = "5.10.0";

// Does nothing unless demo setup is asked for. The program script is installed first. Then the
// registry gets ProgID to CLSID, CLSID to server executable, and CLSID back to ProgID; the first
// failure stops the sequence.
support::Status RegisterArchive(const compat::RootSetupOptions& options) {
  if (!options.demo) return {};
  std::string exe = std::string(kFolder) + "\\Arvelon.exe";
  auto st = compat::InstallProgramScript({exe, compat::FindPlugin("MOXFREMD_ARCHIVE_SIM", "moxfremd-archive"), {}, {},
                                          "Arvelon.exe"});
  if (!st) return st;
  using compat::HKEY_CLASSES_ROOT;
  for (auto [key, name, value] : {std::tuple<std::string, std::string, std::string>{"DORVAK.INTERFACE\\CLSID", "", kClsid},
                                  {std::string("CLSID\\") + kClsid + "\\LocalServer32", "", exe},
                                  {std::string("CLSID\\") + kClsid + "\\ProgID", "", "DORVAK.INTERFACE"}})
    if (st = compat::RegWriteString(HKEY_CLASSES_ROOT, key, name, value); !st) return st;
  if (st = compat::RegWriteString(compat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Kt\\PACS", "ProductVersion", kVersion); !st)
    return st;
  std::filesystem::path ini = compat::MapPath(std::string(kFolder) + "\\arvelon.ini");
  std::error_code ec;
  // An existing ini is left alone, so settings edited by hand survive a repeated init.
  if (std::filesystem::exists(ini, ec)) return {};
  std::ofstream out(ini, std::ios::binary);
  // CRLF line ends, as the file is written in binary mode.
  out << "; the simulator's behaviour\r\n[sim]\r\nProductVersion=" << kVersion
      << "\r\nArchiveId=1\r\nSelectionPolls=1\r\nSelectionCount=-1\r\nCapturePolls=1\r\nWebViewer=1\r\n";
  if (!out) return support::MakeError(support::Errc::Io, "cannot write " + ini.string());
  return {};
}

// A namespace-scope object, so it is constructed, and RegisterArchive handed to the root setup,
// before main runs.
const compat::RootSetupRegistrar g_archive(640, "document archive simulator", RegisterArchive);

}  // namespace
