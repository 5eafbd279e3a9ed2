// OpenSSL's digests and randomness are reached through a module of their own
// (libmoxcrypto.so, see compat/Module.h): only a call that needs them loads
// libcrypto. Internal to src/host/.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "compat/Module.h"

namespace host {

struct CryptoModule {
  // The 16 bytes of the MD5 digest, or empty when the digest is unavailable.
  std::string (*md5)(std::string_view bytes);
  // The 32 bytes of the SHA-256 digest, or empty when unavailable.
  std::string (*sha256)(std::string_view bytes);
  // The 32 bytes of HMAC-SHA256, or empty when unavailable.
  std::string (*hmacSha256)(std::string_view key, std::string_view message);
  // `size` bytes from the system's randomness, or empty when it has none to give.
  std::string (*randomBytes)(std::size_t size);
};

inline constexpr compat::ModuleInfo kCryptoModuleInfo{"moxcrypto", "MoxCryptoModule", "OpenSSL's cryptography",
                                                      "libssl3"};

// The module's table, or null when it cannot be loaded (`error` then says
// why and what to install).
const CryptoModule* Crypto(std::string* error = nullptr);

}  // namespace host
