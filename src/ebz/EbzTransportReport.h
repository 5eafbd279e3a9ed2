// The user's message of a KIM transport result other than 1 (sent), shared
// by every sender of stored applications.
#pragma once
#include <string>

namespace ebz {

// -99 unknown service code, 2 cancelled (plan marker "signed"), -1 failed
// (plan marker "signed"), -2 no receiving address; -3 was reported by the
// transport itself. `kind` is the document kind named in the -99 message.
void ReportTransport(int result, const std::string& kind, const std::string& pat, const std::string& plan,
                     const std::string& antrag, bool mitteilung);

}  // namespace ebz
