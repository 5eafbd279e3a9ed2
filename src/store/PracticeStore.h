// The practice database of a workstation root: <root>/practice.sqlite.
// Only store/ and host/ open it.
#pragma once
#include <filesystem>
#include <memory>

#include "store/Sql.h"

namespace store {

// <root>/practice.sqlite of the current services bundle.
std::filesystem::path PracticeDatabasePath();

// ReadWrite creates the file when missing and migrates it to the newest
// schema; ReadOnly opens an existing database as it is. `writerWait`: see
// OpenSqlite.
support::Result<std::unique_ptr<Connection>> OpenPracticeStore(OpenMode mode,
                                                               std::chrono::milliseconds writerWait = kDefaultWriterWait);

}  // namespace store
