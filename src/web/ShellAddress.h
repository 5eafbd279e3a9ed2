// The rule the URL commands and the browser dialog share: which addresses
// leave this library for the shell, and how they are handed over.
#pragma once
#include <string>
#include <string_view>

#include "support/Result.h"

namespace web {

// True for an address whose first four characters are "http" or whose last
// four are ".pdf", compared without regard to case.
bool IsShellAddress(std::string_view address);

// The shell's "open" of an address. A file URL is handed over as the file's
// Windows path (so its type's program opens it); a script address
// ("javascript:", ...) or a file URL that names no drive or share is refused
// (AccessDenied) and nothing is started.
support::Status OpenInShell(const std::string& address);

}  // namespace web
