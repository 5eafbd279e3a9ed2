// Per-workstation switches of the parameter pool: group "  0", the name made of
// a seven-letter prefix and the workstation number as three digits
// ("wstrntm" on workstation 1 -> "wstrntm001").
#pragma once
#include <string>

namespace frame {

// "prefix%03d" for the current workstation (dbLfdWorkstation).
std::string WorkstationSwitchName(const std::string& prefix);
// True when the switch's value is exactly "1" (read on dbDatabaseRO; a closed
// database or a missing entry counts as off).
bool IsWorkstationSwitchOn(const std::string& prefix);

}  // namespace frame
