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

// Both databases must have the same schema version. Refuses a target that
// holds rows in any table but schema_version (a practice, or a workstation
// registered on it). Stores everything in one transaction of the target,
// then counts every table on both sides: a difference is an error. Returns
// the counts.
support::Result<std::vector<TableCount>> CopyPractice(Connection& from, Connection& to);

}  // namespace store
