// The simulator links OpenSSL itself: the proof's digests come straight from
// the crypto module's code compiled in, not from a loaded module.
#include "host/CryptoModule.h"

extern "C" const void* MoxCryptoModule();

namespace host {

const CryptoModule* Crypto(std::string*) { return static_cast<const CryptoModule*>(MoxCryptoModule()); }

}  // namespace host
