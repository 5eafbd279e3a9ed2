/*
 * Builds per-workstation switch names and reads their values from the parameter pool of the
 * read-only database.
 */
#include "frame/WorkstationSwitch.h"

#include <cstdio>
#include <cstdlib>

#include "host/records/KtDatabase.h"
#include "host/records/ZPools.h"
#include "support/Atoi.h"

namespace frame {

std::string WorkstationSwitchName(const std::string& prefix) {
  char number[16];
  // Workstation 7 gives "007"; numbers over 999 keep all their digits.
  std::snprintf(number, sizeof number, "%03d", support::Atoi(dbLfdWorkstation));
  return prefix + number;
}

bool IsWorkstationSwitchOn(const std::string& prefix) {
  if (!dbDatabaseRO.IsOpen()) return false;
  CZParPool pool(dbDatabaseRO);
  std::string value;
  return pool.RestoreParam(0, WorkstationSwitchName(prefix), value) && value == "1";
}

}  // namespace frame
