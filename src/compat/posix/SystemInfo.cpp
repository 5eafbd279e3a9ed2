/*
 * Answers questions about this machine and user from POSIX calls: the effective user, host name,
 * password entry, terminal, uname and thread name.
 */
#include "compat/posix/SystemInfo.h"

#include <pthread.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <cstdio>

namespace compat::posix {

bool IsElevated() { return ::geteuid() == 0; }

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  // One byte is held back, so the name stays NUL-terminated even when it is truncated.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string UserName() {
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found || !found->pw_name || !*found->pw_name)
    return std::to_string(::geteuid());
  return found->pw_name;
}

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

bool Is64BitSystem() {
  utsname name{};
  return ::uname(&name) == 0 && std::string(name.machine).find("64") != std::string::npos;
}

void NameThisThread(const char* name) {
  char shortName[16] = {};
  // snprintf cuts a longer name to the 15 bytes that thread names allow.
  std::snprintf(shortName, sizeof shortName, "%s", name);
  ::pthread_setname_np(::pthread_self(), shortName);
}

}  // namespace compat::posix
