// Treatment lines of other kinds than fee entries (comment lines "k"): the
// line's kind, the plan it belongs to and the user who wrote it.
#include "store/Migrations.h"

MOX_STORE_MIGRATION(5, "treatment line kind, plan and user", R"SQL(
ALTER TABLE beh ADD COLUMN Art TEXT NOT NULL DEFAULT '';
ALTER TABLE beh ADD COLUMN PlanNr TEXT NOT NULL DEFAULT '';
ALTER TABLE beh ADD COLUMN Benutzer TEXT NOT NULL DEFAULT '';
)SQL");
