// The test cards are issued on OpenSSL in a module of their own
// (libmoxcards.so, see compat/Module.h): only `moxfremd init` loads libcrypto
// for them. Internal to src/ebz/.
#pragma once
#include <string>
#include <vector>

#include "compat/Module.h"
#include "support/Result.h"

namespace ebz {

// How long a PEM certificate is valid from `nowUtc` ("YYYYMMDDHHMMSSZ").
struct CertificateSpan {
  enum class State { Valid, Unreadable, NotYetValid, NoEndDate, BadClock } state = State::Unreadable;
  int days = 0;     // from now to its end (negative: ended)
  int seconds = 0;  // and the rest of the day
};

struct CardsModule {
  support::Status (*issue)(const std::vector<std::string>& holders);
  CertificateSpan (*span)(const std::string& pem, const std::string& nowUtc);
};

inline constexpr compat::ModuleInfo kCardsModuleInfo{"moxcards", "MoxCardsModule", "the test card issuer", "libssl3"};

// A card holder's name: 1 to 64 letters, digits, "_" or "-".
bool IsCardHolderName(const std::string& name);

// In the module: MakeTestCards hands over to it.
support::Status IssueTestCards(const std::vector<std::string>& holders);
// In the module: the validity check of `moxfremd doctor`.
CertificateSpan CertificateSpanOf(const std::string& pem, const std::string& nowUtc);

}  // namespace ebz
