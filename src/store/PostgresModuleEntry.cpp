// The entry of libmoxpostgres.so: the PostgreSQL backend and libpq's reading
// of connection URIs.
#include <postgresql/libpq-fe.h>

#include <string_view>
#include <vector>

#include "store/PostgresModule.h"

namespace store {
namespace {

// Whether the connection parameter carries a secret: libpq marks the ones it
// hides in dialogs ("*": password, sslpassword, and any it adds later).
// Paths to files that hold secrets (passfile, sslkey) are no secrets.
bool SecretKeyword(std::string_view keyword) {
  static const std::vector<std::string> secrets = [] {
    std::vector<std::string> names;
    PQconninfoOption* defaults = PQconndefaults();
    for (PQconninfoOption* o = defaults; o && o->keyword; ++o)
      if (o->dispchar && o->dispchar[0] == '*') names.emplace_back(o->keyword);
    PQconninfoFree(defaults);
    if (names.empty()) names = {"password", "sslpassword"};  // libpq out of memory
    return names;
  }();
  for (const auto& name : secrets)
    if (name == keyword) return true;
  return false;
}

support::Result<std::string> SecretParameters(const std::string& uri) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(uri.c_str(), &error);
  if (!options) {
    std::string why = error ? error : "out of memory";
    PQfreemem(error);
    while (!why.empty() && why.back() == '\n') why.pop_back();
    return support::MakeError(support::Errc::InvalidArgument, "the database URI is not valid: " + why);
  }
  std::string names;
  for (PQconninfoOption* o = options; o->keyword; ++o)
    if (o->val && *o->val && SecretKeyword(o->keyword)) names += (names.empty() ? "" : ", ") + std::string(o->keyword);
  PQconninfoFree(options);
  return names;
}

const PostgresModule kTable{&ConnectPostgres, &SecretParameters};

}  // namespace
}  // namespace store

extern "C" __attribute__((visibility("default"))) const void* MoxPostgresModule() { return &store::kTable; }
