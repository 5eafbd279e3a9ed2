// The journal of patient data handed to programs and services outside the
// suite: one row per hand-off, only ever appended. Each row carries the
// SHA-256 of its content and of the row before it (seq numbers the chain
// from 1), so a row changed, removed or slipped in shows when the chain is
// walked. The one row of auditjournalhead names the newest entry and its
// hash, so a removed last entry shows too; it changes in the transaction
// that appends.
#include "store/Migrations.h"

MOX_STORE_MIGRATION(9, "audit journal", R"SQL(
CREATE TABLE auditjournal (
  id INTEGER PRIMARY KEY,
  seq INTEGER NOT NULL UNIQUE,
  at TEXT NOT NULL,
  workstation TEXT NOT NULL,
  username TEXT NOT NULL,
  patient TEXT NOT NULL,
  patients INTEGER NOT NULL,
  receiver TEXT NOT NULL,
  operation TEXT NOT NULL,
  kinds TEXT NOT NULL,
  outcome TEXT NOT NULL,
  prevhash TEXT NOT NULL,
  hash TEXT NOT NULL
);
CREATE INDEX auditjournal_patient ON auditjournal (patient);
CREATE TABLE auditjournalhead (
  id INTEGER PRIMARY KEY,
  seq INTEGER NOT NULL,
  hash TEXT NOT NULL
);
)SQL");
