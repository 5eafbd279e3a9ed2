// Application numbers without the history: the number brought up to a date
// and a billing number (CEplanAntrag::RefreshAntragsnummer adds the history's
// part). Internal to src/ebz/.
#pragma once
#include <string>

namespace ebz {

// The number with its month (YYMM of `date`, YYYYMMDD) and its billing
// number prefix (`abrNr` right-aligned to 9 places, blanks as "0"); the
// number unchanged when it, the date or the billing number is too short.
std::string RenewedAntragsnummer(const std::string& antrag, const std::string& date, const std::string& abrNr);

}  // namespace ebz
