// Files kept under the data path live in the database so that every
// workstation sees the same store. The key is the path below the data path,
// normalised (backslashes, "." and ".." resolved, capitals), so that two
// spellings of one Windows path meet the same row; `path` keeps the spelling
// of the last save for listings.
#include "store/Migrations.h"

MOX_STORE_MIGRATION(2, "database-held files", R"SQL(
CREATE TABLE dbfile (
  id INTEGER PRIMARY KEY,
  pathkey TEXT NOT NULL UNIQUE,
  path TEXT NOT NULL,
  content BLOB NOT NULL,
  modified TEXT NOT NULL
);
)SQL");
