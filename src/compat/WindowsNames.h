// What a Windows file system can hold as a file name: the checks for names
// that come from this machine and are stored where Windows workstations
// read them (the database-held files).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace compat {

// MAX_PATH less its terminating NUL, and the longest name of one component.
constexpr std::size_t kMaxWindowsPath = 259;
constexpr std::size_t kMaxWindowsName = 255;

// Why `name` (one component, CP1252, no separators) cannot be a Windows file
// or folder name; empty when it can. Refused: control characters (below
// 0x20), any of
// < > : " | ? * (so no drive letter or stream inside a path), a trailing
// blank or dot (Windows drops them), the device names (CON, PRN, AUX, NUL,
// COM1-9, LPT1-9, also with an extension), and names over kMaxWindowsName.
std::string WindowsNameProblem(std::string_view name);

}  // namespace compat
