// `moxfremd init --demo` (step 600): the simulated platform client installed
// as C:\Programme\Quilon\Quilon.exe (a program script that runs mox-quilon
// on that folder, its output appended to client.out there) and registered
// under SOFTWARE\Quilon AG\Quilon Client.
#include <filesystem>

#include "compat/InstallDirs.h"
#include "compat/PathMap.h"
#include "compat/ProgramScript.h"
#include "compat/Registry.h"
#include "compat/RootSetup.h"
#include "host/quilon/QuilonClient.h"
#include "platform/QuilonSetup.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSimFolder = "C:\\Programme\\Quilon";

}  // namespace

support::Status platform::InstallQuilonClient() {
  fs::path sim = compat::FindPlugin("MOXFREMD_QUILON_SIM", "mox-quilon");
  if (sim.empty()) return {};  // without a built simulator nothing is registered
  fs::path folder = compat::MapPath(kSimFolder);
  std::string exe = std::string(kSimFolder) + "\\" + host::quilon::kClientProgram;
  std::vector<std::string> arguments = {"--folder", folder.string(), "--log", (folder / "requests.log").string()};
  if (auto st = compat::InstallProgramScript({exe, sim, {}, arguments, {}, folder / "client.out"}); !st) return st;
  if (auto st = compat::RegWriteString(compat::HKEY_LOCAL_MACHINE, host::quilon::kClientKey, "Path", kSimFolder); !st)
    return st;
  return compat::RegWriteString(compat::HKEY_LOCAL_MACHINE, host::quilon::kClientKey, "Filename",
                                host::quilon::kClientProgram);
}

namespace {
const compat::RootSetupRegistrar g_quilon(600, "platform client simulator", [](const compat::RootSetupOptions& options) {
  return options.demo ? platform::InstallQuilonClient() : support::Status();
});

}  // namespace
