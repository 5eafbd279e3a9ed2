#include "host/Md5.h"

#include <openssl/evp.h>

namespace host {

std::array<std::uint8_t, 16> Md5(std::string_view bytes) {
  std::array<std::uint8_t, 16> digest{};
  unsigned size = 0;
  // EVP_Digest only fails when the digest is unavailable (a FIPS-only
  // provider); the all-zero digest then simply never matches.
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_md5(), nullptr);
  return digest;
}

std::string Md5HexUpper(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : Md5(bytes)) {
    text += kHex[b >> 4];
    text += kHex[b & 0x0F];
  }
  return text;
}

}  // namespace host
