// What enrolment and the remote-patient synchronisation keep besides the
// earlier platform fields: the patient's number in the platform, the date the
// patient's data last changed ("YYYYMMDD", empty when not known), which
// limits an export to the patients changed since a date, and the staff
// member's mark as a physician patients may book online ("1").
#include "store/Migrations.h"

MOX_STORE_MIGRATION(8, "platform sync fields", R"SQL(
ALTER TABLE pat ADD COLUMN QuilonNr TEXT NOT NULL DEFAULT '';
ALTER TABLE pat ADD COLUMN AendDatum TEXT NOT NULL DEFAULT '';
ALTER TABLE personal ADD COLUMN Tavro TEXT NOT NULL DEFAULT '';
)SQL");
