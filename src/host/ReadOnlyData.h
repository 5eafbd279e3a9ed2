// Files shipped in the library's data folder (published schemas and
// definitions) that `moxfremd init` puts into the root's read-only data
// folder, where the integrations look them up.
#pragma once
#include <filesystem>
#include <string>

#include "support/Result.h"

namespace host {

// Copies `shipped` to GetMoxDataROPath() + `relative` (a Windows path below
// the read-only data folder, e.g. "GDPdU\\x.dtd"), making its folder and
// replacing a file of that name atomically. NotFound names the shipped file.
support::Status InstallReadOnlyFile(const std::filesystem::path& shipped, const std::string& relative);

}  // namespace host
