// `moxfremd init`: installs the stand-in telematics module (libmoxegk.so,
// built from sim/moxegk) into <root>/plugins/, where LoadLibrary("moxegk.dll")
// finds it, with its settings file. A demo root gets the demo practice's KIM
// address; any other root an empty one, so that no address is known until
// the practice sets it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "compat/InstallDirs.h"
#include "compat/PathMap.h"
#include "compat/RootSetup.h"
#include "host/KtText.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPraxis.h"

namespace ebz {
namespace {

namespace fs = std::filesystem;

// The plugin shipped with the library: MOXFREMD_MOXEGK, else the plug-in folder.
fs::path FindPlugin() { return compat::FindPlugin("MOXFREMD_MOXEGK", "libmoxegk.so"); }

std::string DemoKimAddress() {
  const bool opened = !dbDatabaseRO.IsOpen() && host::OpenPracticeDatabase().ok();
  std::string address;
  CZPraxis praxis(dbDatabaseRO);
  praxis.ClearAll();
  praxis.m_PraxisId = dbPraxisId;
  if (dbDatabaseRO.IsOpen() && praxis.GetByK1() == kKtOk) address = Trim(praxis.m_KimAdresse);
  if (opened) host::ClosePracticeDatabase();
  return address;
}

support::Status SetUpMoxEgk(const compat::RootSetupOptions& options) {
  const fs::path plugins = compat::RootDir() / "plugins";
  std::error_code ec;
  fs::create_directories(plugins, ec);
  const fs::path built = FindPlugin();
  // Without a built plugin the root still works; the KIM address is then
  // unknown ("LoadLibrary fehlgeschlagen!").
  if (!built.empty()) {
    fs::copy_file(built, plugins / "libmoxegk.so", fs::copy_options::overwrite_existing, ec);
    if (ec) return support::MakeError(support::Errc::Io, "cannot install " + built.string() + ": " + ec.message());
  }
  const fs::path ini = plugins / "moxegk.ini";
  if (!fs::exists(ini, ec)) {
    std::ofstream out(ini, std::ios::binary);
    out << "; Settings of the stand-in telematics module\r\n[KIM]\r\nAdresse="
        << (options.demo ? DemoKimAddress() : std::string()) << "\r\n";
    if (!out) return support::MakeError(support::Errc::Io, "cannot write " + ini.string());
  }
  return {};
}

const compat::RootSetupRegistrar g_moxegk(520, "telematics module stand-in", SetUpMoxEgk);

}  // namespace
}  // namespace ebz
