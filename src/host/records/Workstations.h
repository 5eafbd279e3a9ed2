// The workstation number of a root. Several roots (workstations) may work on
// one PostgreSQL practice database; each gets a number of its own from the
// database's register of workstations (table workstation) when it is laid
// out (init step 620), kept as its workstation setting "Workstation".
#pragma once
#include "store/Sql.h"
#include "support/Result.h"

namespace host {

inline constexpr const char* kWorkstationNumberSetting = "Workstation";

// The root's number: the setting, 1 when it has none (1..999).
int WorkstationNumber();

// Registers the current root on the database under the next free number,
// unless its setting already names one; returns the root's number.
support::Result<int> RegisterWorkstation(store::Connection& connection);

}  // namespace host
