// The one call every integration makes before patient data leaves the suite:
// it writes the hand-off's entry into the audit journal (host/audit/AuditJournal.h)
// of the practice database. Written before, so no data leaves unrecorded; when
// the entry cannot be written (read-only database, full disk, no database)
// the caller does not hand the data over.
//
//   if (!host::audit::RecordHandOff({"VDDS-media " + key, "Pat2VDDSmedia", patientNumber,
//                                    host::audit::kIdentity | host::audit::kAddress})) return false;
#pragma once
#include <cstdint>
#include <string>

#include "host/audit/AuditJournal.h"
#include "support/Result.h"

namespace host::audit {

struct HandOff {
  std::string receiver;   // the program or service the data goes to
  std::string operation;  // what is done with it
  std::string patient;    // patient number (blanks around it dropped), or kManyPatients
  unsigned kinds = 0;     // DataKind bits
  std::int64_t patients = 1;  // with kManyPatients: how many
};

// Writes the entry (time, this workstation's name, the process's user, outcome
// "sent") on the practice database's read-write handle, opening it when the
// host has not. The error says why it could not be written; nothing is stored
// then. Call it outside the caller's own transactions: inside one the entry is
// a savepoint that a rollback of the caller would take back after the data left.
support::Result<Entry> JournalHandOff(const HandOff& handOff);

// JournalHandOff for callers that can only answer true/false: on failure it
// traces the error and shows it in the standard message box, naming the
// receiver, and returns false.
bool RecordHandOff(const HandOff& handOff);

}  // namespace host::audit
