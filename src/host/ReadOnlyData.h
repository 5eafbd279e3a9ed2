// Files shipped in the library's data folder (published schemas and
// definitions) that `moxfremd init` puts into the root's read-only data
// folder, where the integrations look them up.
#pragma once
#include <filesystem>
#include <string>

#include "compat/Doctor.h"
#include "support/Result.h"

namespace host {

// Copies `shipped` to GetMoxDataROPath() + `relative` (a Windows path below
// the read-only data folder, e.g. "GDPdU\\x.dtd"), making its folder and
// replacing a file of that name atomically. NotFound names the shipped file.
support::Status InstallReadOnlyFile(const std::filesystem::path& shipped, const std::string& relative);

// For `moxfremd doctor`: the installed copy is there and the same bytes as
// the shipped file (a FAIL names which is wrong; the fix is `moxfremd init`).
compat::DoctorFinding CheckReadOnlyFile(const std::filesystem::path& shipped, const std::string& relative);

}  // namespace host
