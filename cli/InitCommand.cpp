// moxfremd init [--demo] [--database URL]: lays out a fresh workstation root
// on its own SQLite database (the default) or on a PostgreSQL database that
// several roots (workstations) share.
#include <iostream>

#include "Command.h"
#include "compat/PathMap.h"
#include "compat/RootSetup.h"
#include "store/PracticeStore.h"

namespace {

constexpr const char* kUsage = "init [--demo] [--database sqlite|URL]";

int RunInit(const std::vector<std::string>& args) {
  compat::RootSetupOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--demo") options.demo = true;
    else if (args[i] == "--database" && i + 1 < args.size()) options.database = cli::KindWord(args[++i], {store::kSqliteLocation});
    else if (args[i] == "--database") return cli::UsageError(std::string("init: --database needs sqlite or a URL (usage: ") + kUsage + ")");
    else return cli::UsageError("init: unknown argument '" + args[i] + "' (usage: " + kUsage + ")");
  }
  if (!options.database.empty()) {
    if (auto st = store::CheckDatabaseLocation(options.database); !st) return cli::UsageError("init: " + st.error().message);
  }
  auto st = compat::SetUpRoot(options);
  if (!st) return cli::Failure("init: " + st.error().message);
  std::cout << "root=" << compat::RootDir().string() << "\n";
  return cli::kExitOk;
}

}  // namespace

MOX_CLI_COMMAND("init", "init [--demo] [--database sqlite|URL]  make a workstation root (URL: PostgreSQL)", RunInit);
