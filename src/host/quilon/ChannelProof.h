// The client's proof of itself on the platform channel. The relay sends a
// fresh nonce with every request; the client answers with the HMAC-SHA256 of
// that nonce keyed with the token of its channel file. A process that took
// the port of a client that has ended does not know the token, so its answers
// are refused (docs/platform-channel.md). Shared by the relay and the
// simulated client.
#pragma once
#include <string>
#include <string_view>

namespace host::quilon {

inline constexpr const char* kNonceHeader = "X-Quilon-Nonce";
inline constexpr const char* kProofHeader = "X-Quilon-Proof";

// 32 random lower-case hex digits; empty when the system has no randomness to give.
std::string NewNonce();
// 64 lower-case hex digits: HMAC-SHA256 over the nonce's text, keyed with the
// token's text (its hex digits as they stand in the channel file).
std::string ChannelProof(std::string_view token, std::string_view nonce);
// Whether `proof` is that proof (hex digits of either case); the comparison
// takes the same time wherever the first difference is.
bool ProofMatches(std::string_view proof, std::string_view token, std::string_view nonce);

}  // namespace host::quilon
