// The PostgreSQL backend is a module of its own (libmoxpostgres.so, see
// compat/Module.h): only a root on PostgreSQL loads libpq and what it pulls
// in (TLS, Kerberos, LDAP). Internal to src/store/.
#pragma once
#include <memory>
#include <string>

#include "compat/Module.h"
#include "store/Sql.h"
#include "support/Result.h"

namespace store {

struct PostgresModule {
  support::Result<std::unique_ptr<Connection>> (*open)(const std::string& uri, OpenMode mode,
                                                       const SessionLimits& limits);
  // The names of the secret parameters `uri` gives a value, joined with ", "
  // (empty when none), as libpq's own parser reads the URI.
  support::Result<std::string> (*secretParameters)(const std::string& uri);
};

inline constexpr compat::ModuleInfo kPostgresModuleInfo{"moxpostgres", "MoxPostgresModule",
                                                        "the PostgreSQL backend", "libpq5"};

// In the library: the module's function, loading it on first use.
support::Result<std::string> PostgresSecretParameters(const std::string& uri);

// In the module: the backend itself (store::OpenPostgres hands over to it).
support::Result<std::unique_ptr<Connection>> ConnectPostgres(const std::string& uri, OpenMode mode,
                                                             const SessionLimits& limits);

}  // namespace store
