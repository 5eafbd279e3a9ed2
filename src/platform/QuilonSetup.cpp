// `moxfremd init --demo` (step 600): the simulated platform client installed
// as C:\Programme\Quilon\Quilon.exe (a script that runs mox-quilon on that
// folder) and registered under SOFTWARE\Quilon AG\Quilon Client.
#include <filesystem>
#include <fstream>

#include "compat/InstallDirs.h"
#include "compat/PathMap.h"
#include "compat/Registry.h"
#include "compat/RootSetup.h"
#include "host/quilon/QuilonClient.h"
#include "platform/QuilonSetup.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSimFolder = "C:\\Programme\\Quilon";

std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

support::Status WriteClientScript(const fs::path& exe, const fs::path& sim) {
  std::ofstream out(exe, std::ios::binary | std::ios::trunc);
  out << "#!/bin/sh\n# The simulated platform client on its own folder; -quit passes through.\n"
      << "DIR=$(dirname \"$0\")\n"
      << "exec " << ShellQuote(sim.string()) << " --folder \"$DIR\" --log \"$DIR/requests.log\" \"$@\" "
      << "</dev/null >>\"$DIR/client.out\" 2>&1\n";
  out.close();
  if (!out) return support::MakeError(support::Errc::Io, "cannot write " + exe.string());
  std::error_code ec;
  fs::permissions(exe, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec, ec);
  return {};
}

}  // namespace

support::Status platform::InstallQuilonClient() {
  fs::path sim = compat::FindPlugin("MOXFREMD_QUILON_SIM", "mox-quilon");
  if (sim.empty()) return {};  // without a built simulator nothing is registered
  fs::path folder = compat::MapPath(kSimFolder);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return support::MakeError(support::Errc::Io, "cannot make " + folder.string() + ": " + ec.message());
  if (auto st = WriteClientScript(folder / host::quilon::kClientProgram, sim); !st) return st;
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
