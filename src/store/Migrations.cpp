/*
 * Keeps the registered migrations and applies them: RegisterMigration, called by static
 * registrars, fills one list; RegisteredMigrations hands out a sorted copy; and Migrate creates
 * schema_version, reads the version reached through SchemaVersion and runs every higher migration
 * inside one transaction, recording each.
 */
#include "store/Migrations.h"

#include <algorithm>

#include "store/Dialect.h"
#include "support/Clock.h"

namespace store {
namespace {

// A function-local static is built on first use, so registrars in other units find the list ready
// whatever their order of initialization.
std::vector<Migration>& All() {
  static std::vector<Migration> all;
  return all;
}

const char* const kVersionTable =
    "CREATE TABLE IF NOT EXISTS schema_version ("
    " version INTEGER PRIMARY KEY,"
    " name TEXT NOT NULL,"
    " applied TEXT NOT NULL)";

}  // namespace

void RegisterMigration(Migration migration) { All().push_back(std::move(migration)); }

std::vector<Migration> RegisteredMigrations() {
  auto list = All();
  std::stable_sort(list.begin(), list.end(), [](const Migration& a, const Migration& b) { return a.number < b.number; });
  return list;
}

support::Result<int> SchemaVersion(Connection& connection) {
  auto exists = Query(connection, TableExistsSql(connection.Dialect()), {std::string("schema_version")});
  if (!exists) return exists.error();
  // A missing table means version 0 and is not queried, since querying it would fail.
  if (ValueInt((*exists)[0][0]) == 0) return 0;
  auto rows = Query(connection, "SELECT coalesce(max(version), 0) FROM schema_version");
  if (!rows) return rows.error();
  return static_cast<int>(ValueInt((*rows)[0][0]));
}

support::Result<int> Migrate(Connection& connection) {
  auto list = RegisteredMigrations();
  // After sorting, equal numbers sit side by side, so comparing neighbours finds every duplicate.
  for (size_t i = 1; i < list.size(); ++i)
    if (list[i].number == list[i - 1].number)
      return support::MakeError(support::Errc::Internal, "two schema migrations with number " + std::to_string(list[i].number));
  // For migrations 1, 2 and 3 and a database at 1, only 2 and 3 run and 3 is returned.
  int newest = list.empty() ? 0 : list.back().number;

  Transaction tx(connection);
  if (auto st = tx.Begin(); !st) return st.error();
  // The version table is created inside the transaction, so SchemaVersion below always finds it.
  if (auto st = connection.ExecScript(SchemaScript(connection.Dialect(), kVersionTable)); !st) return st.error();
  auto current = SchemaVersion(connection);
  if (!current) return current.error();
  if (*current > newest)
    return support::MakeError(support::Errc::Unsupported, "the practice database has schema version " + std::to_string(*current) +
                                                              ", newer than this program (" + std::to_string(newest) + ")");
  for (const auto& m : list) {
    if (m.number <= *current) continue;
    if (auto st = connection.ExecScript(SchemaScript(connection.Dialect(), m.sql)); !st)
      return support::MakeError(st.error().code, "migration " + std::to_string(m.number) + " " + m.name + ": " + st.error().message);
    auto ins = Execute(connection, "INSERT INTO schema_version (version, name, applied) VALUES (?, ?, ?)",
                       {static_cast<std::int64_t>(m.number), m.name, support::Now().Text()});
    if (!ins) return ins.error();
  }
  if (auto st = tx.Commit(); !st) return st.error();
  // When nothing was applied, newest equals current and current is returned.
  return newest > *current ? newest : *current;
}

}  // namespace store
