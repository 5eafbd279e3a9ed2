// The schema of the practice database as numbered migrations. Each migration
// lives in its own unit under store/migrations/ (M<number>_<Name>.cpp), holds
// one SQL script and registers it with MOX_STORE_MIGRATION. A migration, once
// released, never changes: a later change is a new number.
#pragma once
#include <string>
#include <vector>

#include "store/Sql.h"

namespace store {

struct Migration {
  int number = 0;     // 1, 2, ... in the order they apply
  std::string name;   // for the schema_version table and errors
  std::string sql;    // one script
};

void RegisterMigration(Migration migration);
// Registered migrations in ascending order.
std::vector<Migration> RegisteredMigrations();

// Brings the database to the newest schema: inside one transaction that holds
// the write lock (so two processes opening a fresh file cannot both migrate),
// applies every registered migration above the number in schema_version and
// records it. Returns the schema version reached. Fails, changing nothing,
// when a migration fails, when two migrations share a number, or when the
// database is newer than this program (a version above the last one known).
support::Result<int> Migrate(Connection& connection);

// The version recorded in the database (0 for an empty one).
support::Result<int> SchemaVersion(Connection& connection);

struct MigrationRegistrar {
  MigrationRegistrar(int number, const char* name, const char* sql) {
    RegisterMigration(Migration{number, name, sql});
  }
};

}  // namespace store

#define MOX_STORE_MIGRATION(number, name, sql) \
  static const ::store::MigrationRegistrar g_migration_##number(number, name, sql)
