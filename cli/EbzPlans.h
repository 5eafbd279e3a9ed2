// The plan a `moxfremd ebz` sub-command names by its patient and plan number.
#pragma once
#include <string>

class CZPlan;

namespace cli::ebz {

// A patient or plan number as given: digits, blanks allowed, not empty.
bool IsDigitsOrBlanks(const std::string& text);
// The plan as stored; numbers given with or without their leading blanks
// (the key look-up the history uses).
bool FindPlan(const std::string& patNr, const std::string& planNr, CZPlan& plan);

}  // namespace cli::ebz
