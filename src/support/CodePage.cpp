#include "support/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace support {
namespace {

// One converter per direction; iconv descriptors are not thread-safe, so each
// use takes the converter's lock.
class Converter {
 public:
  Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
  ~Converter() {
    if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts, replacing every unconvertible or invalid input sequence by '?'
  // and skipping it (one byte for invalid input, one character otherwise).
  std::string Run(std::string_view in, bool utf8Input) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string out;
    if (m_cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    out.resize(in.size() * 4 + 16);
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
      size_t rc = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
      if (rc != static_cast<size_t>(-1)) break;
      if (errno == E2BIG) {  // cannot happen with 4x room, but stay safe
        size_t used = static_cast<size_t>(outPtr - out.data());
        out.resize(out.size() * 2);
        outPtr = out.data() + used;
        outLeft = out.size() - used;
        continue;
      }
      // EILSEQ or EINVAL: emit '?' and skip the offending sequence.
      if (outLeft == 0) break;
      *outPtr++ = '?';
      --outLeft;
      size_t skip = 1;
      if (utf8Input && errno == EILSEQ) skip = Utf8SequenceLength(inPtr, inLeft);
      inPtr += skip;
      inLeft -= skip;
    }
    out.resize(static_cast<size_t>(outPtr - out.data()));
    return out;
  }

 private:
  // Length of a well-formed UTF-8 character at p (it was valid but not
  // representable), or 1 for an invalid byte.
  static size_t Utf8SequenceLength(const char* p, size_t left) {
    unsigned char c = static_cast<unsigned char>(*p);
    size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (n > left) return 1;
    for (size_t i = 1; i < n; ++i)
      if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return 1;
    return n;
  }

  iconv_t m_cd;
  std::mutex m_mutex;
};

Converter& Cp1252ToUtf8Conv() {
  static Converter c("UTF-8", "CP1252");
  return c;
}
Converter& Utf8ToCp1252Conv() {
  static Converter c("CP1252", "UTF-8");
  return c;
}
Converter& Cp850ToCp1252Conv() {
  static Converter c("CP1252", "CP850");
  return c;
}
Converter& Cp1252ToCp850Conv() {
  static Converter c("CP850", "CP1252");
  return c;
}

// glibc's CP1252 refuses the five undefined bytes; Windows maps them to the
// C1 control characters of the same value. Handle them around iconv.
bool IsCp1252Hole(unsigned char c) {
  return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

std::string AnsiToUtf8(std::string_view ansi) {
  if (IsAscii(ansi)) return std::string(ansi);
  std::string out;
  size_t start = 0;
  for (size_t i = 0; i <= ansi.size(); ++i) {
    if (i == ansi.size() || IsCp1252Hole(static_cast<unsigned char>(ansi[i]))) {
      out += Cp1252ToUtf8Conv().Run(ansi.substr(start, i - start), false);
      if (i < ansi.size()) {
        unsigned char c = static_cast<unsigned char>(ansi[i]);
        out += static_cast<char>(0xC2);
        out += static_cast<char>(c);
      }
      start = i + 1;
    }
  }
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  std::string out;
  size_t start = 0;
  for (size_t i = 0; i + 1 <= utf8.size(); ++i) {
    bool hole = i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i]) == 0xC2 &&
                IsCp1252Hole(static_cast<unsigned char>(utf8[i + 1]));
    if (hole) {
      out += Utf8ToCp1252Conv().Run(utf8.substr(start, i - start), true);
      out += utf8[i + 1];
      start = i + 2;
      ++i;
    }
  }
  out += Utf8ToCp1252Conv().Run(utf8.substr(start), true);
  return out;
}

std::string OemToAnsi(std::string_view oem) {
  if (IsAscii(oem)) return std::string(oem);
  return Cp850ToCp1252Conv().Run(oem, false);
}

std::string AnsiToOem(std::string_view ansi) {
  if (IsAscii(ansi)) return std::string(ansi);
  return Cp1252ToCp850Conv().Run(ansi, false);
}

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n;
    uint32_t cp;
    if (c < 0x80) { ++i; continue; }
    if ((c & 0xE0) == 0xC0) { n = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { n = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { n = 4; cp = c & 0x07; }
    else return false;
    if (i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n;
  }
  return true;
}

}  // namespace support
