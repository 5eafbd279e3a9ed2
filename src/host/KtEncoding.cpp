/*
 * Converts code pages through the support library, encodes and strictly decodes Base64, runs RC4
 * in place, and builds tagged, salted cipher texts for stored credentials. MakeCryptic draws a
 * fresh salt, enciphers the text with RC4 under the key from CrypticKey (the workstation setting
 * followed by the salt), puts the salt in front of the cipher and Base64-encodes both behind the
 * tag. UnmakeCryptic checks the tag, decodes, splits off the first kSaltSize bytes as salt,
 * rebuilds the same key and runs RC4 again, since RC4 enciphering and deciphering are the same
 * operation.
 */
#include "host/KtEncoding.h"

#include <random>

#include "host/Workstation.h"
#include "support/CodePage.h"

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kCrypticTag = "MXC1:";
constexpr size_t kSaltSize = 8;
constexpr const char* kDefaultCrypticKey = "Mox-Fremd-Cryptic-1";

// Gives the 6-bit value of a Base64 character, or -1 for anything else; '=' also gives -1, so
// DecodeBase64 must handle padding before calling this.
int Sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

std::string AnsiToUTF8(std::string_view ansi) { return support::AnsiToUtf8(ansi); }
std::string UTF8ToAnsi(std::string_view utf8) { return support::Utf8ToAnsi(utf8); }

std::string EncodeBase64(std::string_view bytes) {
  std::string out;
  // Four characters for each started group of three bytes, e.g. 5 bytes give (5 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // Only full triples go through here; writing i + 2 < size instead of i < size - 2 avoids
  // unsigned wrap-around for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One or two bytes remain; e.g. the single byte 0x4D gives v = 0x4D0000, hence indices 19 and
  // 16, "TQ==".
  size_t rest = bytes.size() - i;
  if (rest) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | (rest == 2 ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

bool DecodeBase64(std::string_view text, std::string& bytes) {
  bytes.clear();
  std::string clean;
  for (char c : text)
    if (c != '\r' && c != '\n') clean += c;
  // Checked only after CR and LF are removed, so wrapped lines still count as whole groups of
  // four.
  if (clean.size() % 4 != 0) return false;
  std::string out;
  for (size_t i = 0; i < clean.size(); i += 4) {
    // Padding is accepted only in the final group, and only in its third and fourth positions.
    bool last = i + 4 == clean.size();
    int s[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      char c = clean[i + k];
      if (c == '=') {
        if (!last || k < 2) return false;
        ++pad;
        s[k] = 0;
      } else {
        if (pad) return false;  // data after padding
        s[k] = Sextet(c);
        if (s[k] < 0) return false;
      }
    }
    // Packs the four 6-bit values into 24 bits; padded positions count as zero.
    unsigned v = static_cast<unsigned>(s[0] << 18 | s[1] << 12 | s[2] << 6 | s[3]);
    // Unused bits of the last group must be zero (one text, one meaning).
    if ((pad == 1 && (v & 0xFF)) || (pad == 2 && (v & 0xFFFF))) return false;
    // The first byte is always present; "TQ==" (pad 2) yields one byte and "TWE=" (pad 1) yields
    // two.
    out += static_cast<char>(v >> 16);
    if (pad < 2) out += static_cast<char>((v >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(v & 0xFF);
  }
  bytes = std::move(out);
  return true;
}

void RC4Crypt(unsigned char* data, size_t length, const unsigned char* key, size_t keyLength) {
  // A null pointer or an empty key leaves the data untouched.
  if (!data || !key || keyLength == 0) return;
  unsigned char s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<unsigned char>(i);
  // The key schedule repeats the key cyclically over all 256 positions.
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + key[static_cast<size_t>(i) % keyLength]) & 0xFF;
    std::swap(s[i], s[j]);
  }
  int i = 0, j = 0;
  for (size_t n = 0; n < length; ++n) {
    i = (i + 1) & 0xFF;
    j = (j + s[i]) & 0xFF;
    std::swap(s[i], s[j]);
    // Each byte is XORed with the next keystream byte, so a second pass with the same key restores
    // the input.
    data[n] ^= s[(s[i] + s[j]) & 0xFF];
  }
}

void RC4Crypt(std::string& data, std::string_view key) {
  RC4Crypt(reinterpret_cast<unsigned char*>(data.data()), data.size(), reinterpret_cast<const unsigned char*>(key.data()),
           key.size());
}

namespace {
// The salt is appended to the key, so each fresh salt gives a different RC4 key for the same
// setting.
std::string CrypticKey(std::string_view salt) {
  return GetMoxMachineParameter("CrypticKey", kDefaultCrypticKey) + std::string(salt);
}
}  // namespace

std::string MakeCryptic(std::string_view plain) {
  std::random_device random;
  std::string salt(kSaltSize, '\0');
  // Keeps only the low byte of each random_device value.
  for (char& c : salt) c = static_cast<char>(random() & 0xFF);
  std::string cipher(plain);
  RC4Crypt(cipher, CrypticKey(salt));
  // The salt travels in clear in front of the cipher so UnmakeCryptic can rebuild the key.
  return std::string(kCrypticTag) + EncodeBase64(salt + cipher);
}

bool UnmakeCryptic(std::string_view cryptic, std::string& plain) {
  plain.clear();
  if (cryptic.substr(0, kCrypticTag.size()) != kCrypticTag) return false;
  std::string raw;
  // Anything shorter than the salt is rejected; exactly kSaltSize bytes decode to an empty text
  // and return true.
  if (!DecodeBase64(cryptic.substr(kCrypticTag.size()), raw) || raw.size() < kSaltSize) return false;
  std::string cipher = raw.substr(kSaltSize);
  RC4Crypt(cipher, CrypticKey(std::string_view(raw).substr(0, kSaltSize)));
  plain = std::move(cipher);
  return true;
}
