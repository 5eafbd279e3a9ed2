// What the platform commands share: the connector on the root's current
// practice and the exit code of an error record.
#pragma once
#include <string>

#include "moxfremd/MoxQuilon.h"

namespace cli {

// Opens the practice database and initialises the connector on the current
// practice; the practice id falls back to the practice owner's address
// number, which is what the platform knows it by. False (message printed)
// when the database cannot be opened.
bool PlatformConnector(CMoxQuilon& quilon, const char* command);
// kExitOk for an OK record, else the record's text on stderr and kExitFailed.
int PlatformReport(const SQuilonError& error);

}  // namespace cli
