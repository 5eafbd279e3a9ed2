// `moxfremd init`: the stand-ins of the host's plan modules that a received
// EBZ document opens (sim/zeplan, sim/planmodules) go into <root>/plugins/.
// A module that was not built is left out; opening it then reports the
// missing library.
#include <filesystem>

#include "compat/InstallDirs.h"
#include "compat/PathMap.h"
#include "compat/RootSetup.h"

namespace ebz {
namespace {

namespace fs = std::filesystem;

support::Status SetUpPlanModules(const compat::RootSetupOptions&) {
  const fs::path plugins = compat::RootDir() / "plugins";
  std::error_code ec;
  fs::create_directories(plugins, ec);
  for (const char* file : {"libMoxZePlan.so", "libmoxkfoplan.so", "libMoxKbr.so", "libMoxPaPlan.so"}) {
    const fs::path built = compat::PluginDir() / file;
    if (!fs::exists(built, ec)) continue;
    fs::copy_file(built, plugins / file, fs::copy_options::overwrite_existing, ec);
    if (ec) return support::MakeError(support::Errc::Io, "cannot install " + built.string() + ": " + ec.message());
  }
  return {};
}

const compat::RootSetupRegistrar g_planModules(631, "plan module stand-ins", SetUpPlanModules);

}  // namespace
}  // namespace ebz
