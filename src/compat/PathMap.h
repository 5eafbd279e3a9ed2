// Path mapping between the Windows-style paths the system builds and the
// native file system, as Wine does it:
//   X:\a\b         -> <root>/drive_x/a/b
//   \\server\s\a   -> <root>/unc/server/s/a
//   /native/path   -> unchanged
//   relative paths -> against the current directory
// Paths inside the library stay Windows strings (CP1252); only this unit knows
// about the native side. Each existing component is found exactly first and
// then without regard to case; missing components keep the caller's spelling.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace compat {

// The workstation root of the current services bundle.
std::filesystem::path RootDir();

// Maps a Windows path (CP1252) to the native path (UTF-8 names). Backslashes
// and slashes both separate; the path ends at a NUL, as the system sees it.
// A drive path, a share path and a path rooted on the current drive ("\a")
// never map outside the root: "." and ".." are resolved on every component,
// server and share included, so neither is ever a mapped component, and ".."
// never climbs above the drive or share ("\\..\..\x" -> <root>/unc/x). A
// relative path's ".." never climbs above the current directory.
std::filesystem::path MapPath(std::string_view windowsPath);

// Maps a native path back: below <root>/drive_x/ gives "X:\...", anything
// else is returned as a native path (CP1252).
std::string UnmapPath(const std::filesystem::path& nativePath);

// The Windows directory ("C:\Windows"), where bare INI file names live.
std::string WindowsDirectory();

// True for "X:\..." / "X:/..." (a drive letter path).
bool IsDrivePath(std::string_view path);

// Case-insensitive equality of two CP1252 names (ASCII and Latin-1 letters).
bool NamesEqualNoCase(std::string_view a, std::string_view b);
char ToUpperAnsi(char c);
char ToLowerAnsi(char c);

}  // namespace compat
