// MD5 (RFC 1321) for the digests that outside services expect. Not for
// anything that needs to resist an attacker: MD5 is broken as a hash.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

std::array<std::uint8_t, 16> Md5(std::string_view bytes);

// The digest as 32 upper-case hexadecimal digits, most significant nibble of
// each byte first.
std::string Md5HexUpper(std::string_view bytes);

}  // namespace host
