// `moxfremd init --demo`: installs the simulated VDDS-media imaging program
// and registers it in VDDS_MMI.INI under two program keys and as the archive
// program.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "compat/InstallDirs.h"
#include "compat/PathMap.h"
#include "compat/Profile.h"
#include "compat/ProgramScript.h"
#include "compat/RootSetup.h"
#include "imaging/vddsmedia/VddsMediaSetup.h"
#include "imaging/vddsmedia/VddsMmi.h"
#include "support/CodePage.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSimFolder = "C:\\Programme\\VddsSim\\";
constexpr const char* kSimExe = "C:\\Programme\\VddsSim\\vddsmedia.exe";

// The simulator shipped with the library: MOXFREMD_VDDSMEDIA_SIM, else the plug-in folder.
fs::path FindSimulator() { return compat::FindPlugin("MOXFREMD_VDDSMEDIA_SIM", "mox-vddsmedia"); }

support::Status Write(const char* section, const char* key, const std::string& value) {
  return compat::profile::WriteString(imaging::kVddsMmiIni, section, key, value);
}

}  // namespace

support::Status imaging::InstallVddsMediaSimulator() {
  std::error_code ec;
  fs::path folder = compat::MapPath(kSimFolder);
  fs::create_directories(folder, ec);
  if (ec) return support::MakeError(support::Errc::Io, "cannot make " + folder.string() + ": " + ec.message());

  // The program file is a small script that runs the simulator with this
  // root; without a built simulator the programs stay registered but unusable.
  if (auto st = compat::InstallProgramScript({kSimExe, FindSimulator(), {}, {}, {}}); !st) return st;
  fs::path config = compat::MapPath(std::string(kSimFolder) + "vddsmedia.ini");
  if (!fs::exists(config, ec)) {
    std::ofstream out(config, std::ios::binary);
    out << "; Answer of the simulated imaging program (a section named after a program key overrides)\r\n"
           "[Answer]\r\nDelayMs=500\r\nReady=1\r\nErrorLevel=0\r\nPictures=2\r\n";
  }

  const std::string exe = kSimExe;
  const std::pair<const char*, std::pair<const char*, std::string>> rows[] = {
      {"BVS", {"NAME1", "MOXSIM_ROENTGEN"}},
      {"BVS", {"NAME2", "DUERR_DBSWIN"}},
      {"MOXSIM_ROENTGEN", {"Name", support::Ansi("Simuliertes Röntgen")}},
      {"MOXSIM_ROENTGEN", {"PatDatImport", exe + " /p"}},
      {"DUERR_DBSWIN", {"Name", "Simuliertes DBSWIN"}},
      {"DUERR_DBSWIN", {"PatDatImport", exe}},
      {"BVS_ARCHIV", {"NAME", "Simuliertes Bildarchiv"}},
      {"BVS_ARCHIV", {"PVSLIMIT", imaging::kVddsPvsId}},
      {"BVS_ARCHIV", {"PATDATIMPORT", exe + " /archiv"}},
      {"BVS_ARCHIV", {"MMOVIEW", exe + " /view"}},
  };
  for (const auto& [section, kv] : rows)
    if (auto st = Write(section, kv.first, kv.second); !st) return st;
  return {};
}

namespace {
const compat::RootSetupRegistrar g_vddsmedia(505, "VDDS-media simulator", [](const compat::RootSetupOptions& options) {
  return options.demo ? imaging::InstallVddsMediaSimulator() : support::Status();
});
}  // namespace
