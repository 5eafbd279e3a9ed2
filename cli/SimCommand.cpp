// moxfremd sim [NAME [ARG ...]]: runs a simulator that ships with the library
// (its plug-in folder), so that the programs the operator starts by hand are
// reachable wherever the install lies. Without a name: the simulators there.
#include <filesystem>
#include <iostream>
#include <set>

#include "Command.h"
#include "compat/CommandLine.h"
#include "compat/InstallDirs.h"
#include "compat/PathMap.h"
#include "compat/Process.h"
#include "support/CodePage.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

// The programs of the plug-in folder (plug-in libraries are not programs).
std::set<std::string> Simulators() {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(compat::PluginDir(), ec)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file(ec) || entry.path().extension() == ".so") continue;
    if ((entry.status(ec).permissions() & fs::perms::owner_exec) == fs::perms::none) continue;
    names.insert(name);
  }
  return names;
}

int RunSim(const std::vector<std::string>& args) {
  const std::set<std::string> sims = Simulators();
  if (args.empty()) {
    for (const auto& name : sims) std::cout << name << "\n";
    return kExitOk;
  }
  if (!sims.count(args[0]))
    return UsageError("sim: no simulator '" + args[0] + "' in " + compat::PluginDir().string() +
                      " (moxfremd sim lists them)");
  // Through env, so the simulator gets this root as MOXFREMD_ROOT without
  // changing this process's environment.
  std::vector<std::string> argv = {"/usr/bin/env", "MOXFREMD_ROOT=" + compat::RootDir().string(),
                                   (compat::PluginDir() / args[0]).string()};
  argv.insert(argv.end(), args.begin() + 1, args.end());
  for (auto& a : argv) a = support::Utf8ToAnsi(a);
  auto process = compat::Processes().Start(compat::ProcessStart{compat::ArgvToCommandLine(argv), {}});
  if (!process) return Failure("sim " + args[0] + ": " + process.error().message);
  (*process)->Wait(compat::kWaitInfinite);
  const int rc = (*process)->ExitCode().value_or(kExitFailed);
  return rc;
}

}  // namespace
}  // namespace cli

MOX_CLI_COMMAND("sim", "sim [NAME [ARG ...]]               run a simulator of the install (without NAME: list them)",
                cli::RunSim);
