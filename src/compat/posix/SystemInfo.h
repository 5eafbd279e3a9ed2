// Facts about this machine and process that the layers above ask through
// compat (the user's rights through Services::elevated).
#pragma once
#include <string>

namespace compat::posix {

// The process runs with the rights of the administrator (effective user root).
bool IsElevated();

// The machine's host name as the kernel has it ("" when unknown).
std::string HostName();

// Standard error is a terminal (not a file or pipe).
bool StderrIsTerminal();

}  // namespace compat::posix
