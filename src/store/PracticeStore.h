// The practice database of a workstation root: <root>/practice.sqlite, or the
// PostgreSQL database whose URI <root>/practice.url names (several
// workstations on one practice database). Only store/ and host/ open it.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "store/Sql.h"

namespace store {

// The location word of the SQLite database in the root.
inline constexpr const char* kSqliteLocation = "sqlite";

// <root>/practice.sqlite of the current services bundle.
std::filesystem::path PracticeDatabasePath();
// <root>/practice.url: the PostgreSQL URI, when the root uses one.
std::filesystem::path PracticeUrlPath();

// "sqlite" or a PostgreSQL connection URI ("postgresql://..." or
// "postgres://..."). A URI that gives any parameter libpq counts as secret
// (the password of the user part, password=, sslpassword=) is refused:
// secrets come from ~/.pgpass, PGPASSFILE or a service file, never from the
// root. Paths to files holding secrets (passfile, sslkey) are taken.
support::Status CheckDatabaseLocation(const std::string& location);
// The location to show: the values of secret parameters (see above) as
// "***", for a practice.url written by hand or by an older version.
std::string DisplayedDatabaseLocation(const std::string& location);
// The current root's location: the URI of practice.url, else "sqlite".
std::string PracticeDatabaseLocation();
// Makes the root use `location` (checked as above); "sqlite" removes practice.url.
support::Status SetPracticeDatabaseLocation(const std::string& location);
// Whether the root has a practice database (the SQLite file, or a URI).
bool PracticeDatabasePresent();

// Opens a database by location ("sqlite": the current root's file).
// ReadWrite creates (SQLite) and migrates it to the newest schema; ReadOnly
// opens it as it is. `limits`: see SessionLimits (SQLite takes the writer
// wait only).
support::Result<std::unique_ptr<Connection>> OpenDatabase(const std::string& location, OpenMode mode,
                                                          const SessionLimits& limits = {});
// OpenDatabase of the current root's location.
support::Result<std::unique_ptr<Connection>> OpenPracticeStore(OpenMode mode, const SessionLimits& limits = {});

}  // namespace store
