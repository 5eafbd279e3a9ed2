// The test cards are issued on OpenSSL in a module of their own
// (libmoxcards.so, see compat/Module.h): only `moxfremd init` loads libcrypto
// for them. Internal to src/ebz/.
#pragma once
#include <string>
#include <vector>

#include "compat/Module.h"
#include "support/Result.h"

namespace ebz {

struct CardsModule {
  support::Status (*issue)(const std::vector<std::string>& holders);
};

inline constexpr compat::ModuleSpec kCardsModuleSpec{"moxcards", "MoxCardsModule", "the test card issuer", "libssl3"};

// A card holder's name: 1 to 64 letters, digits, "_" or "-".
bool IsCardHolderName(const std::string& name);

// In the module: MakeTestCards hands over to it.
support::Status IssueTestCards(const std::vector<std::string>& holders);

}  // namespace ebz
