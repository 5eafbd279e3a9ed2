// Database-held files are stored in chunks (rows of dbfilechunk, numbered
// from 0 by seq), so a large file is never held whole in memory; dbfile keeps
// the name, the size and the time. A file stored before holds its bytes in
// one chunk; its old content column is emptied.
#include "store/Migrations.h"

MOX_STORE_MIGRATION(7, "database-held files in chunks", R"SQL(
CREATE TABLE dbfilechunk (
  id INTEGER PRIMARY KEY,
  fileid INTEGER NOT NULL REFERENCES dbfile (id),
  seq INTEGER NOT NULL,
  content BLOB NOT NULL,
  UNIQUE (fileid, seq)
);
ALTER TABLE dbfile ADD COLUMN size INTEGER NOT NULL DEFAULT 0;
INSERT INTO dbfilechunk (fileid, seq, content)
  SELECT id, 0, CAST(content AS BLOB) FROM dbfile WHERE length(CAST(content AS BLOB)) > 0;
UPDATE dbfile SET size = length(CAST(content AS BLOB)), content = CAST('' AS BLOB);
)SQL");
