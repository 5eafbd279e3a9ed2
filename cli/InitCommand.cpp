// moxfremd init [--demo]: lays out a fresh workstation root.
#include <iostream>

#include "Command.h"
#include "compat/PathMap.h"
#include "compat/RootSetup.h"

namespace {

int RunInit(const std::vector<std::string>& args) {
  compat::RootSetupOptions options;
  for (const auto& a : args) {
    if (a == "--demo") options.demo = true;
    else return cli::UsageError("init: unknown argument '" + a + "' (usage: init [--demo])");
  }
  auto st = compat::SetUpRoot(options);
  if (!st) return cli::Failure("init: " + st.error().message);
  std::cout << "root=" << compat::RootDir().string() << "\n";
  return cli::kExitOk;
}

}  // namespace

MOX_CLI_COMMAND("init", "init [--demo]                      make a workstation root", RunInit);
