// Plan fields the EBZ procedure sets on transmission: the periodontal check
// date, the date and state of the application step, and the application
// date of orthodontic plans.
#include "store/Migrations.h"

MOX_STORE_MIGRATION(3, "plan EBZ fields", R"SQL(
ALTER TABLE plan ADD COLUMN PARCPTDatum TEXT NOT NULL DEFAULT '';
ALTER TABLE plan ADD COLUMN AntragsDatum TEXT NOT NULL DEFAULT '';
ALTER TABLE plan ADD COLUMN AntragsStatus TEXT NOT NULL DEFAULT '';
ALTER TABLE plan ADD COLUMN KFOAntragsDatum TEXT NOT NULL DEFAULT '';
)SQL");
