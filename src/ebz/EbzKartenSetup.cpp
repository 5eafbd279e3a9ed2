// Where the test cards lie, and `moxfremd init` making them (the issuing
// itself is in the module, ebz/EbzCardsModule.h).
#include <algorithm>

#include "compat/PathMap.h"
#include "compat/RootSetup.h"
#include "ebz/EbzCardsModule.h"
#include "ebz/EbzKarten.h"
#include "ebz/EbzNamespaces.h"
#include "host/KtText.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPersonal.h"

namespace ebz {
namespace fs = std::filesystem;

// A holder name is 1 to 64 ASCII letters, digits, "_" or "-". It cannot contain "/" or ".", so it
// is used as a plain file stem in the card folder. "Z-017" passes; "a.b" and "" do not.
bool IsCardHolderName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-'))
      return false;
  return true;
}

fs::path CardFolder() { return compat::RootDir() / "plugins" / "moxegk-karten"; }

fs::path TestCaFile() { return compat::MapPath(TelematikFolder() + "test-ca.pem"); }

// Fails when the cards module cannot be loaded; otherwise the module does the issuing.
support::Status MakeTestCards(const std::vector<std::string>& holders) {
  auto module = compat::ModuleTable<CardsModule>(kCardsModuleInfo);
  if (!module) return module.error();
  return (*module)->issue(holders);
}

namespace {

// The person ids of the dentists of the practice database (demo roots).
std::vector<std::string> DentistIds() {
  // The database is opened only if it was closed, and closed again only if it was opened here. If
  // opening fails, the list stays empty.
  const bool opened = !dbDatabaseRO.IsOpen() && host::OpenPracticeDatabase().ok();
  std::vector<std::string> ids;
  if (dbDatabaseRO.IsOpen()) {
    CZLeb leb(dbDatabaseRO);
    leb.ClearAll();
    for (int st = leb.GetAll(); st == kKtOk; st = leb.Next()) {
      const std::string id = Trim(leb.m_PersNr);
      // Ids are trimmed, invalid ones skipped and duplicates kept once, in database order.
      if (IsCardHolderName(id) && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
  }
  if (opened) host::ClosePracticeDatabase();
  return ids;
}

support::Status SetUpCards(const compat::RootSetupOptions& options) {
  // Only demo roots get dentist cards; other roots get just the CA and the practice card.
  return MakeTestCards(options.demo ? DentistIds() : std::vector<std::string>{});
}

const compat::RootSetupRegistrar g_cards(630, "test CA and signature cards", SetUpCards);

}  // namespace
}  // namespace ebz
