/*
 * Makes random nonces and HMAC-SHA-256 proofs as lowercase hex through the crypto module, and
 * checks a proof against its token and nonce. With no module both return empty text, which
 * ProofMatches rejects.
 */
#include "host/quilon/ChannelProof.h"

#include "host/CryptoModule.h"

namespace host::quilon {
namespace {

// Two digits per byte, high nibble first: byte 0x3F becomes "3f".
std::string Hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char b : bytes) {
    text += kHex[b >> 4];
    text += kHex[b & 0x0F];
  }
  return text;
}

}  // namespace

std::string NewNonce() {
  const CryptoModule* crypto = Crypto();
  return crypto ? Hex(crypto->randomBytes(16)) : std::string();
}

std::string ChannelProof(std::string_view token, std::string_view nonce) {
  // No SHA-256 at hand: a proof that never matches.
  const CryptoModule* crypto = Crypto();
  return crypto ? Hex(crypto->hmacSha256(token, nonce)) : std::string();
}

bool ProofMatches(std::string_view proof, std::string_view token, std::string_view nonce) {
  std::string expected = ChannelProof(token, nonce);
  // A proof of the wrong length is rejected before any byte is compared.
  if (expected.empty() || proof.size() != expected.size()) return false;
  // Every byte is looked at, wherever the first difference lies.
  unsigned char differ = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    char c = proof[i];
    // Uppercase hex in the proof is folded to lowercase, so "3F" matches an expected "3f".
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    differ |= static_cast<unsigned char>(c ^ expected[i]);
  }
  return differ == 0;
}

}  // namespace host::quilon
