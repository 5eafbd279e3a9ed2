// moxfremd db status | migrate | copy --to URL: the root's practice database.
#include <iostream>

#include "Command.h"
#include "host/records/KtDatabase.h"
#include "host/records/Workstations.h"
#include "store/Migrations.h"
#include "store/PracticeCopy.h"
#include "store/PracticeStore.h"

namespace {

constexpr const char* kUsage = "db status | db migrate | db copy --to URL";

int Status() {
  const std::string location = store::PracticeDatabaseLocation();
  const bool sqlite = location == store::kSqliteLocation;
  std::cout << "backend=" << (sqlite ? "sqlite" : "postgresql") << "\n";
  std::cout << "location=" << (sqlite ? store::PracticeDatabasePath().string() : store::DisplayedDatabaseLocation(location))
            << "\n";
  if (!store::PracticeDatabasePresent()) return cli::Failure("db status: the root has no practice database (moxfremd init)");
  auto conn = store::OpenPracticeStore(store::OpenMode::ReadOnly, host::PracticeDatabaseLimits());
  if (!conn) return cli::Failure("db status: " + conn.error().message);
  auto version = store::SchemaVersion(**conn);
  if (!version) return cli::Failure("db status: " + version.error().message);
  std::cout << "schema=" << *version << "\n";
  std::cout << "newest=" << store::RegisteredMigrations().back().number << "\n";
  std::cout << "workstation=" << host::WorkstationNumber() << "\n";
  return cli::kExitOk;
}

int Migrate() {
  auto conn = store::OpenPracticeStore(store::OpenMode::ReadWrite, host::PracticeDatabaseLimits());
  if (!conn) return cli::Failure("db migrate: " + conn.error().message);
  auto version = store::SchemaVersion(**conn);
  if (!version) return cli::Failure("db migrate: " + version.error().message);
  std::cout << "schema=" << *version << "\n";
  return cli::kExitOk;
}

int Copy(const std::string& target) {
  if (target == store::kSqliteLocation) return cli::UsageError("db copy: the target must be a PostgreSQL URI");
  if (auto st = store::CheckDatabaseLocation(target); !st) return cli::UsageError("db copy: " + st.error().message);
  const store::SessionLimits limits = host::PracticeDatabaseLimits();
  // Opened for writing once, so the source has the newest schema; the copy
  // reads one snapshot of it through a reader.
  if (auto migrated = store::OpenPracticeStore(store::OpenMode::ReadWrite, limits); !migrated)
    return cli::Failure("db copy: " + migrated.error().message);
  auto from = store::OpenPracticeStore(store::OpenMode::ReadOnly, limits);
  if (!from) return cli::Failure("db copy: " + from.error().message);
  auto to = store::OpenDatabase(target, store::OpenMode::ReadWrite, limits);
  if (!to) return cli::Failure("db copy: " + to.error().message);
  auto counts = store::CopyPractice(**from, **to);
  if (!counts) return cli::Failure("db copy: " + counts.error().message);
  std::int64_t total = 0;
  for (const auto& c : *counts) {
    std::cout << c.table << "=" << c.rows << "\n";
    total += c.rows;
  }
  std::cout << "copied=" << total << " verified\n";
  return cli::kExitOk;
}

int Run(const std::vector<std::string>& args) {
  if (args.size() == 1 && args[0] == "status") return Status();
  if (args.size() == 1 && args[0] == "migrate") return Migrate();
  if (args.size() == 3 && args[0] == "copy" && args[1] == "--to") return Copy(args[2]);
  return cli::UsageError(std::string("db: usage: ") + kUsage);
}

}  // namespace

MOX_CLI_COMMAND("db", "db status|migrate|copy --to URL     the practice database (SQLite or PostgreSQL)", Run);
