// The workstations (roots) that work on the practice database, each under a
// number of its own: several roots may share one PostgreSQL database.
#include "store/Migrations.h"

MOX_STORE_MIGRATION(6, "workstations", R"SQL(
CREATE TABLE workstation (
  id INTEGER PRIMARY KEY,
  Nummer INTEGER NOT NULL UNIQUE,
  Name TEXT NOT NULL DEFAULT '',
  Angemeldet TEXT NOT NULL DEFAULT ''
);
)SQL");
