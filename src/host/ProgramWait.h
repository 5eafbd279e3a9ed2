// Waiting for an outside program to end, the way the host allows waits: an
// interactive user may take as long as they like, but an unattended run with
// a wait limit (host::HostServices::waitLimit, CLI --timeout) must not hang
// on a program nobody closes.
#pragma once

namespace compat {
class IProcess;
}

namespace host {

// True when the program ended; false when the host's wait limit ran out
// first. The program is left running: it belongs to the user, and what it
// writes later is the caller's to ignore.
bool WaitForProgram(compat::IProcess& process);

}  // namespace host
