// `moxfremd init`: installs the stand-ins of the terminal libraries
// (libMKL32.so, libMKL.so, with the simulated terminal's settings file) and
// of the bank-data library (libSEVDTA20.so) into <root>/plugins/, where
// LoadLibrary("MKL32.dll"), ("MKL.DLL") and ("SEVDTA20.DLL") find them.
#include <filesystem>
#include <fstream>

#include "compat/InstallDirs.h"
#include "compat/PathMap.h"
#include "compat/RootSetup.h"

namespace payment {
namespace {

namespace fs = std::filesystem;

support::Status InstallPlugin(const char* envVar, const char* fileName) {
  const fs::path plugins = compat::RootDir() / "plugins";
  std::error_code ec;
  fs::create_directories(plugins, ec);
  const fs::path built = compat::FindPlugin(envVar, fileName);
  // Without a built stand-in the root still works: the library is missing then.
  if (built.empty()) return {};
  fs::copy_file(built, plugins / fileName, fs::copy_options::overwrite_existing, ec);
  if (ec) return support::MakeError(support::Errc::Io, "cannot install " + built.string() + ": " + ec.message());
  return {};
}

// The simulated terminal's settings, written once (a root's own changes stay).
support::Status WriteTerminalSettings() {
  const fs::path ini = compat::RootDir() / "plugins" / "mklterm.ini";
  std::error_code ec;
  if (fs::exists(ini, ec)) return {};
  std::ofstream out(ini, std::ios::binary);
  out << "; The simulated payment terminal (see sim/payterminal/Terminal.h)\r\n"
         "[Terminal]\r\nAnswer=approve\r\nDelay=0\r\nInterface=new\r\nProtocol=6\r\nVariant=1\r\n"
         "[Card]\r\nBLZ=37040044\r\nKonto=532013000\r\nLand=280\r\n";
  if (!out) return support::MakeError(support::Errc::Io, "cannot write " + ini.string());
  return {};
}

support::Status SetUpTerminal(const compat::RootSetupOptions&) {
  if (auto status = InstallPlugin("MOXFREMD_MKL32", "libMKL32.so"); !status.ok()) return status;
  if (auto status = InstallPlugin("MOXFREMD_MKL", "libMKL.so"); !status.ok()) return status;
  return WriteTerminalSettings();
}

support::Status SetUpBankData(const compat::RootSetupOptions&) {
  return InstallPlugin("MOXFREMD_SEVDTA20", "libSEVDTA20.so");
}

const compat::RootSetupRegistrar g_terminal(550, "payment terminal stand-ins", SetUpTerminal);
const compat::RootSetupRegistrar g_bankData(551, "bank-data library stand-in", SetUpBankData);

}  // namespace
}  // namespace payment
