// Copies a whole practice database into another one (SQLite to PostgreSQL,
// say): every table with its rows as they are (ids, row versions, files).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "store/Sql.h"

namespace store {

struct TableCount {
  std::string table;
  std::int64_t rows = 0;
};

// Both databases must have the same schema version. `from` must be a
// read-only connection: the copy reads one snapshot of it (one read
// transaction), so what others change meanwhile is neither half copied nor
// counted. Refuses a target that holds rows in any table but schema_version
// (a practice, or a workstation registered on it). Stores everything in one
// transaction of the target and counts every table on both sides before
// committing: on a difference (or any failure) nothing stays in the target.
// Returns the counts.
support::Result<std::vector<TableCount>> CopyPractice(Connection& from, Connection& to);

}  // namespace store
