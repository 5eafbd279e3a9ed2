// The workstation number of a root. Several roots (workstations) may work on
// one PostgreSQL practice database; each gets a number of its own from the
// database's register of workstations (table workstation) when it is laid
// out (init step 620), kept as its workstation setting "Workstation".
#pragma once
#include "store/Sql.h"
#include "support/Result.h"

namespace host {

inline constexpr const char* kWorkstationNumberSetting = "Workstation";
// The absolute folder of the root the number was registered for (CP1252).
inline constexpr const char* kWorkstationRootSetting = "WorkstationRoot";

// The root's number: the setting, 1 when it has none (1..999).
int WorkstationNumber();

// Registers the current root on the database under the next free number,
// unless its setting already names one; returns the root's number.
support::Result<int> RegisterWorkstation(store::Connection& connection);

// A root folder copied whole keeps the number of its original, and on a
// shared (PostgreSQL) database the two would then work under one number.
// Such a root, found in another folder than the one it registered from, is
// registered anew under the next free number (a moved root too: the number
// it leaves is not given out again). A root of an older version without the
// folder setting gets it. Nothing to do on the root's own SQLite database.
support::Status ConfirmWorkstationOfThisRoot();

}  // namespace host
