// Facts about this machine and process that the layers above ask through
// compat (the user's rights through Services::elevated).
#pragma once
#include <string>

namespace compat::posix {

// The process runs with the rights of the administrator (effective user root).
bool IsElevated();

// The machine's host name as the kernel has it ("" when unknown).
std::string HostName();

// The login name of the process's effective user; its number when the
// system names none.
std::string UserName();

// Standard error is a terminal (not a file or pipe).
bool StderrIsTerminal();

// The machine runs a 64-bit kernel (its machine name says so).
bool Is64BitSystem();

// Names the calling thread for debuggers and process listings (at most 15
// bytes are kept).
void NameThisThread(const char* name);

}  // namespace compat::posix
