/*
 * Returns the crypto module's function table through compat::ModuleTable, or null with the load
 * error.
 */
#include "host/CryptoModule.h"

namespace host {

const CryptoModule* Crypto(std::string* error) {
  auto module = compat::ModuleTable<CryptoModule>(kCryptoModuleInfo);
  if (!module) {
    if (error) *error = module.error().message;
    return nullptr;
  }
  return *module;
}

}  // namespace host
