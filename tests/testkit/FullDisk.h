// A practice database on a full disk: wraps a real connection and lets every
// statement that would store something (INSERT, UPDATE, DELETE) fail as
// SQLite and PostgreSQL report a full disk, while reads and transactions
// work. Attached to dbDatabase, it shows what a caller does when its write
// cannot be stored.
#pragma once
#include <memory>

#include "store/Sql.h"

namespace testkit {

std::unique_ptr<store::Connection> FullDisk(std::unique_ptr<store::Connection> inner);

}  // namespace testkit
