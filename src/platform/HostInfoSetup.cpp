// `moxfremd init --demo` (step 615): installs the stand-in of the host's
// information module (libmoxinfo.so, built from sim/moxinfo) into
// <root>/plugins/, where LoadLibrary("moxinfo") finds it. A root without it
// has no newer appointment calendar.
#include <filesystem>

#include "compat/InstallDirs.h"
#include "compat/PathMap.h"
#include "compat/RootSetup.h"

namespace {

namespace fs = std::filesystem;

support::Status SetUpMoxInfo(const compat::RootSetupOptions& options) {
  if (!options.demo) return {};
  const fs::path built = compat::FindPlugin("MOXFREMD_MOXINFO", "libmoxinfo.so");
  if (built.empty()) return {};
  const fs::path plugins = compat::RootDir() / "plugins";
  std::error_code ec;
  fs::create_directories(plugins, ec);
  fs::copy_file(built, plugins / "libmoxinfo.so", fs::copy_options::overwrite_existing, ec);
  if (ec) return support::MakeError(support::Errc::Io, "cannot install " + built.string() + ": " + ec.message());
  return {};
}

const compat::RootSetupRegistrar g_moxinfo(615, "host information module stand-in", SetUpMoxInfo);

}  // namespace
