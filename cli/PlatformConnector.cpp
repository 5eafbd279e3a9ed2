// The connector and the error report every platform subcommand shares.
#include "PlatformCommand.h"

#include "moxfremd/MoxQuilon.h"

#include "Command.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPraxis.h"
#include "support/CodePage.h"

namespace cli::platform {

// Opens the database and initialises the connector on dbPraxisId. If that leaves no platform
// practice id, the address number of that practice's record is used, and it stays empty when the
// lookup fails; after a successful open the result is true.
bool Connector(CMoxQuilon& quilon, const char* command) {
  if (!OpenPracticeDatabase(std::string("platform ") + command)) return false;
  quilon.Init(dbPraxisId);
  if (quilon.m_PraxisId.empty()) {
    CZPraxis praxis(dbDatabaseRO);
    praxis.ClearAll();
    praxis.m_PraxisId = dbPraxisId;
    if (praxis.GetByK1() == kKtOk) quilon.m_PraxisId = praxis.m_AdrNr;
  }
  return true;
}

int Report(const SQuilonError& error) {
  if (error.IsOK()) return kExitOk;
  return Failure("platform: " + support::AnsiToUtf8(error.ToString()));
}

}  // namespace cli::platform
