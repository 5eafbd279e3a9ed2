// What the three vendor hand-offs share: reading the patient, the treating
// practitioner's short name, and starting the program without arguments.
#pragma once
#include <string>

class CKtDatabase;
class CZPatAdr;

namespace imaging::vendors {

// The patient with address, by exact patient number, on `db`. False when not
// found (or the database is closed).
bool ReadPatient(CKtDatabase& db, const std::string& patientNumber, CZPatAdr& pat);

// Blanks removed at both ends.
std::string TrimBlanks(const std::string& text);

// The short name of the patient's treating practitioner (staff address of
// the practitioner record the patient names); empty when there is none.
std::string TreatingShortName(const CZPatAdr& pat);

// Starts the program file alone (WinExec, show state 5); its path is quoted
// so that blanks in it cannot split it. True when it was started.
bool StartAlone(const std::string& program);

// A patient number that can name a folder: one plain name, no separators,
// no drive, not "." or "..".
bool IsPlainName(const std::string& name);

}  // namespace imaging::vendors
