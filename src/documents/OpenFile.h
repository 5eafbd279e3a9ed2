// Opening files through the shell (compat/ShellAssociation.h decides the
// program) with and without waiting for it.
#pragma once
#include <string>

#include "support/Result.h"

namespace documents {

// The shell's "open" of `path`; waits for the started program to end, up to
// the host's limit for waits (host::HostServices::waitLimit; none when it is
// zero, the default). The error of the shell when nothing could be started;
// Timeout when the program still runs at the limit (it is left running).
//
// The shell's options to wait for a DDE conversation and for the program to
// become idle have no counterpart here: a program started for a file either
// runs or has ended.
support::Status OpenWithWait(const std::string& path);

// OpenWithWait on a real copy of a database-held file (the file itself when
// it is not database-held); the copy is removed afterwards. NotFound when no
// copy could be made.
support::Status OpenCopyWithWait(const std::string& path);

}  // namespace documents
