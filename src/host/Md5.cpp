#include "host/Md5.h"

#include <algorithm>

#include "host/CryptoModule.h"

namespace host {

std::array<std::uint8_t, 16> Md5(std::string_view bytes) {
  std::array<std::uint8_t, 16> digest{};
  // Without OpenSSL's module or its MD5 (a FIPS-only provider) the all-zero
  // digest simply never matches.
  const CryptoModule* crypto = Crypto();
  const std::string md5 = crypto ? crypto->md5(bytes) : std::string();
  if (md5.size() == digest.size()) std::copy(md5.begin(), md5.end(), digest.begin());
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
