#include "compat/posix/SystemInfo.h"

#include <unistd.h>

#include <climits>

namespace compat::posix {

bool IsElevated() { return ::geteuid() == 0; }

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace compat::posix
