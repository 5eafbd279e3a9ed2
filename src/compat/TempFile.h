// Temporary names as Windows makes them. GetTempPath is the Windows
// temporary folder "C:\Windows\Temp\" of the workstation root (not the host's
// /tmp), so names built from it are Windows paths like every other path here.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "compat/LastError.h"  // ERROR_DIRECTORY, ERROR_FILE_EXISTS

namespace compat {

// "C:\Windows\Temp\" (the folder is created when missing).
std::string GetTempPath();

// GetTempFileName: the name is `dir`, a backslash (unless `dir` ends in one),
// at most the first three characters of `prefix`, the unique number as
// four upper-case hexadecimal digits and ".tmp".
// unique == 0: picks a number whose file does not exist yet, creates the
// empty file (so the name is reserved) and returns the number; 0 when no
// number is free or the folder is missing (last error set).
// unique != 0: only its lower 16 bits go into the name; the name is made
// without creating or checking anything, and `unique` is returned.
std::uint32_t GetTempFileName(std::string_view dir, std::string_view prefix, std::uint32_t unique, std::string& tempFileName);

}  // namespace compat
