// `moxfremd init --demo`: installs the simulated Mox-Kranio as
// C:\Programme\Kranio\Kranio.exe (running under that process name) with its
// settings, and registers its folder.
#include <filesystem>
#include <fstream>

#include "compat/InstallDirs.h"
#include "compat/PathMap.h"
#include "compat/Registry.h"
#include "compat/RootSetup.h"
#include "compat/ProgramScript.h"

namespace {

constexpr const char* kFolder = "C:\\Programme\\Kranio";

// Only a demo setup installs anything; otherwise this reports success. It creates the program
// script, writes default settings and registers the folder under the key the start code reads.
support::Status InstallKranio(const compat::RootSetupOptions& options) {
  if (!options.demo) return {};
  // There are no extra environment values or arguments. The process name Kranio.exe lets the start
  // code find the running simulator by name.
  auto st = compat::InstallProgramScript({std::string(kFolder) + "\\Kranio.exe",
                                           compat::FindPlugin("MOXFREMD_KRANIO_SIM", "mox-kranio"), {}, {},
                                           "Kranio.exe"});
  if (!st) return st;
  std::filesystem::path settings = compat::MapPath(std::string(kFolder) + "\\kranio.ini");
  std::error_code ec;
  // An existing settings file is kept, so its edits survive another setup.
  if (!std::filesystem::exists(settings, ec)) {
    std::ofstream out(settings, std::ios::binary);
    // Version 5.4 passes both version checks of the start code, so diagnoses can be taken over.
    out << "[kranio]\r\nversion=5.4\r\nminimize=yes\r\n"
           "; the simulator's behaviour\r\n[sim]\r\nRunMs=1500\r\nDiagnoses=Klasse II/1|Tiefer Biss|Engstand UK\r\n";
    if (!out) return support::MakeError(support::Errc::Io, "cannot write " + settings.string());
  }
  if (compat::RegSetString(compat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Keltowerk\\Kranio\\Kranio32", "Dir", kFolder) !=
      compat::ERROR_SUCCESS)
    return support::MakeError(support::Errc::Io, "cannot register Mox-Kranio");
  return {};
}

const compat::RootSetupRegistrar g_kranio(561, "Mox-Kranio simulator", InstallKranio);

}  // namespace
