// Conversions between the system's 8-bit text (Windows code page 1252), the
// OEM code page 850 and UTF-8. Every std::string inside the library holds
// CP1252 unless its name or comment says otherwise.
#pragma once
#include <string>
#include <string_view>

namespace support {

// CP1252 -> UTF-8. The five bytes CP1252 leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the C1 controls of the same number, as Windows does.
std::string AnsiToUtf8(std::string_view ansi);

// UTF-8 -> CP1252. A character CP1252 cannot hold becomes '?', as
// WideCharToMultiByte does by default; invalid UTF-8 bytes become '?' too.
std::string Utf8ToAnsi(std::string_view utf8);

// OEM code page 850 <-> CP1252 (DOS-era programs and their files).
std::string OemToAnsi(std::string_view oem);
std::string AnsiToOem(std::string_view ansi);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

// German literals in the sources are UTF-8; this turns one into CP1252.
// Usage: Ansi("Größe") or "Größe"_ansi.
inline std::string Ansi(std::string_view utf8Literal) { return Utf8ToAnsi(utf8Literal); }

namespace literals {
inline std::string operator""_ansi(const char* s, std::size_t n) {
  return Utf8ToAnsi(std::string_view(s, n));
}
}  // namespace literals

}  // namespace support
