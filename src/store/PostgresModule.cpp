/*
 * Both functions look up the PostgreSQL module's function table through compat::ModuleTable and
 * pass their arguments to the matching entry, so callers never touch libpq directly.
 */
#include "store/PostgresModule.h"

namespace store {

support::Result<std::unique_ptr<Connection>> OpenPostgres(const std::string& uri, OpenMode mode,
                                                          const SessionLimits& limits) {
  auto module = compat::ModuleTable<PostgresModule>(kPostgresModuleInfo);
  // When the lookup fails, its error is returned and no backend function runs.
  if (!module) return module.error();
  return (*module)->open(uri, mode, limits);
}

support::Result<std::string> PostgresSecretParameters(const std::string& uri) {
  auto module = compat::ModuleTable<PostgresModule>(kPostgresModuleInfo);
  if (!module) return module.error();
  return (*module)->secretParameters(uri);
}

}  // namespace store
