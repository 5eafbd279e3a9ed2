// moxfremd db status | migrate | copy --to URL [--switch]: the root's practice database.
#include <iostream>

#include "Command.h"
#include "host/records/KtDatabase.h"
#include "host/records/Workstations.h"
#include "store/Migrations.h"
#include "store/PracticeCopy.h"
#include "store/PracticeStore.h"

namespace {

// kUsage is embedded in error messages; kForms gives the same forms one per line for the help
// listing.
constexpr const char* kUsage = "db status | db migrate | db copy --to URL [--switch]";
constexpr const char* kForms = "db status\ndb migrate\ndb copy --to URL [--switch]";

// Backend and location are printed before the presence check, so they show even for a root without
// a database. SQLite shows the file path, and other locations go through
// DisplayedDatabaseLocation. The database is opened read-only.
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
  // The number of the last registered migration; when it differs from schema=, the database is
  // behind.
  std::cout << "newest=" << store::RegisteredMigrations().back().number << "\n";
  std::cout << "workstation=" << host::WorkstationNumber() << "\n";
  return cli::kExitOk;
}

// Opening read-write is what brings the schema up to date, as Copy relies on; this only reports
// the version that results.
int Migrate() {
  auto conn = store::OpenPracticeStore(store::OpenMode::ReadWrite, host::PracticeDatabaseLimits());
  if (!conn) return cli::Failure("db migrate: " + conn.error().message);
  auto version = store::SchemaVersion(**conn);
  if (!version) return cli::Failure("db migrate: " + version.error().message);
  std::cout << "schema=" << *version << "\n";
  return cli::kExitOk;
}

// A SQLite or malformed target is rejected before the source is touched.
int Copy(const std::string& target, bool switchRoot) {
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
  // Prints table=rows for each copied table and sums the rows into a 64-bit total.
  for (const auto& c : *counts) {
    std::cout << c.table << "=" << c.rows << "\n";
    total += c.rows;
  }
  std::cout << "copied=" << total << " verified\n";
  // Without --switch the root keeps its current database location.
  if (!switchRoot) return cli::kExitOk;
  // Only a verified copy is switched to; the SQLite file stays as it was.
  if (auto st = store::SetPracticeDatabaseLocation(target); !st)
    return cli::Failure("db copy: the copy is complete, but the root could not be switched to it: " + st.error().message);
  std::cout << "switched=" << store::DisplayedDatabaseLocation(target) << "\n";
  return cli::kExitOk;
}

// status and migrate take no further words. copy accepts --to URL and --switch in any order, each
// once; a repeat, or --to with no value as in "copy --to", is reported as unexpected.
int Run(const std::vector<std::string>& args) {
  if (args.size() == 1 && args[0] == "status") return Status();
  if (args.size() == 1 && args[0] == "migrate") return Migrate();
  if (!args.empty() && args[0] == "copy") {
    std::string target;
    bool switchRoot = false, haveTarget = false;
    for (size_t i = 1; i < args.size(); ++i) {
      if (args[i] == "--switch" && !switchRoot) switchRoot = true;
      else if (args[i] == "--to" && i + 1 < args.size() && !haveTarget) target = args[++i], haveTarget = true;
      else return cli::UsageError(std::string("db copy: unexpected '") + args[i] + "' (usage: " + kUsage + ")");
    }
    if (!haveTarget) return cli::UsageError(std::string("db copy: --to URL is missing (usage: ") + kUsage + ")");
    return Copy(cli::KindWord(target, {store::kSqliteLocation}), switchRoot);
  }
  return cli::UsageError(std::string("db: usage: ") + kUsage);
}

}  // namespace

MOX_CLI_COMMAND("db", "db status|migrate|copy --to URL [--switch]  the practice database (SQLite or PostgreSQL); "
                "--switch: the root works on the copy from then on",
                Run, kForms);
