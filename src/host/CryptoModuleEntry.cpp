// The entry of libmoxcrypto.so: MD5, HMAC-SHA256 and random bytes on OpenSSL.
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "host/CryptoModule.h"

namespace host {
namespace {

// Fails only when the digest is unavailable (MD5 under a FIPS-only provider).
std::string Digest(std::string_view bytes, const EVP_MD* md) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned size = 0;
  // A null md, as when a provider lacks the digest, gives an empty string, like a failed digest.
  if (!md || EVP_Digest(bytes.data(), bytes.size(), digest, &size, md, nullptr) != 1) return {};
  return std::string(reinterpret_cast<const char*>(digest), size);
}

std::string Md5(std::string_view bytes) { return Digest(bytes, EVP_md5()); }

std::string Sha256(std::string_view bytes) { return Digest(bytes, EVP_sha256()); }

std::string HmacSha256(std::string_view key, std::string_view message) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned size = 0;
  // The key length is narrowed to int; a null return from HMAC means failure and gives an empty
  // string.
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &size))
    return {};
  return std::string(reinterpret_cast<const char*>(mac), size);
}

std::string RandomBytes(std::size_t size) {
  std::string bytes(size, '\0');
  // RAND_bytes takes an int count; on failure the filled string is dropped and an empty one
  // returned.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(size)) != 1) return {};
  return bytes;
}

// This is aggregate initialisation, so the order must follow the struct's members: md5, sha256,
// hmacSha256, randomBytes.
const CryptoModule kTable{&Md5, &Sha256, &HmacSha256, &RandomBytes};

}  // namespace
}  // namespace host

// Exported unmangled under the entry name given in kCryptoModuleInfo; it returns the address of
// the static table.
extern "C" __attribute__((visibility("default"))) const void* MoxCryptoModule() { return &host::kTable; }
