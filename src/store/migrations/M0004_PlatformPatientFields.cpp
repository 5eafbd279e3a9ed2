// What the communication platform's patient master data needs besides the
// address and patient fields of the first schema: the address's nationality,
// federal state and address enhancement, and on the patient the preferred
// notification channel ("4" e-mail, "5"/"6" SMS) and the deceased mark ("1").
#include "store/Migrations.h"

MOX_STORE_MIGRATION(4, "platform patient fields", R"SQL(
ALTER TABLE adr ADD COLUMN Nationalitaet TEXT NOT NULL DEFAULT '';
ALTER TABLE adr ADD COLUMN Bundesland TEXT NOT NULL DEFAULT '';
ALTER TABLE adr ADD COLUMN Adresszusatz TEXT NOT NULL DEFAULT '';
ALTER TABLE pat ADD COLUMN Benachrichtigung TEXT NOT NULL DEFAULT '';
ALTER TABLE pat ADD COLUMN Verstorben TEXT NOT NULL DEFAULT '';
)SQL");
