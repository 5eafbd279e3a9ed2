// Waiting for an outside program to end, the way the host allows waits: an
// interactive user may take as long as they like, but an unattended run with
// a wait limit (host::HostServices::waitLimit, CLI --timeout) must not hang
// on a program nobody closes.
#pragma once

#include "compat/Window.h"

namespace compat {
class IProcess;
}

namespace host {

// True when the program ended; false when the host's wait limit ran out
// first. The program is left running: it belongs to the user, and what it
// writes later is the caller's to ignore.
bool WaitForProgram(compat::IProcess& process);
// The same wait for a program started on behalf of a window of the calling
// thread (the treatment entry, say): in slices of 500 ms the thread's
// messages and timers are served meanwhile, so that window stays alive
// while the program runs. A null owner waits as above.
bool WaitForProgram(compat::IProcess& process, compat::HWND owner);

}  // namespace host
