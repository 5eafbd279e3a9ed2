/*
 * Checks one file name component against the naming rules of Windows. It returns the first reason
 * found, or an empty string when the name passes.
 */
#include "compat/WindowsNames.h"

#include <array>

#include "compat/PathMap.h"

namespace compat {
namespace {

bool IsDeviceName(std::string_view name) {
  // Only the part before the first dot counts, with trailing blanks dropped and letters
  // uppercased. So "com1.txt" and "Con .log" are devices, while "COM0" and "CONSOLE" are not.
  std::string base(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) c = ToUpperAnsi(c);
  static const std::array<const char*, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
  for (const char* d : kPlain)
    if (base == d) return true;
  return base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) && base[3] >= '1' && base[3] <= '9';
}

}  // namespace

std::string WindowsNameProblem(std::string_view name) {
  if (name.empty()) return "empty name";
  if (name.size() > kMaxWindowsName) return "name longer than " + std::to_string(kMaxWindowsName) + " characters";
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    // Each byte is checked as unsigned, so CP1252 bytes from 0x80 up pass.
    if (u < 0x20) return "control character in the name";
    if (std::string_view("<>:\"|?*").find(c) != std::string_view::npos)
      return std::string("character '") + c + "' in the name";
  }
  if (name.back() == ' ' || name.back() == '.') return "name ending in a blank or dot";
  if (IsDeviceName(name)) return "device name";
  return {};
}

}  // namespace compat
