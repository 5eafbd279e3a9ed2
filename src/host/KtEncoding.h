// Host encodings: code pages, Base64, RC4 and the obfuscation of stored
// credentials.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

std::string AnsiToUTF8(std::string_view ansi);
std::string UTF8ToAnsi(std::string_view utf8);

// Standard Base64 (RFC 4648, with padding, no line breaks).
std::string EncodeBase64(std::string_view bytes);
// Strict: line breaks (CR, LF) between groups are skipped; any other character
// outside the alphabet, a wrong length or misplaced padding is an error
// (false, `bytes` emptied).
bool DecodeBase64(std::string_view text, std::string& bytes);

// RC4 over `data` in place (enciphering and deciphering are the same).
void RC4Crypt(unsigned char* data, size_t length, const unsigned char* key, size_t keyLength);
void RC4Crypt(std::string& data, std::string_view key);

// Credentials stored by this library (in settings and records) are never kept
// in clear: MakeCryptic turns a text into "MXC1:" + Base64(salt + RC4 cipher),
// the RC4 key being the workstation setting "CrypticKey" (default: a built-in
// key, so stored values move between workstations unless a practice sets its
// own) followed by a random 8-byte salt. The same text gives a different
// result each time.
std::string MakeCryptic(std::string_view plain);
// Reverses MakeCryptic; false for anything MakeCryptic did not make.
bool UnmakeCryptic(std::string_view cryptic, std::string& plain);
