#include <cstring>
#include <string>

#include "frame/FremdProg.h"
#include "support/Atoi.h"

namespace frame {

// The codes of the system's version table from Vista on; the server edition
// takes the higher neighbour.
int GetWindowsVersionCode() {
  const char* key = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  auto read = [&](const char* name) {
    char* v = ReadRegistryValue(compat::HKEY_LOCAL_MACHINE, key, name);
    std::string s = v ? v : "";
    std::free(v);
    return s;
  };
  std::string major = read("CurrentMajorVersionNumber");
  std::string version = read("CurrentVersion");  // "6.1" before Windows 10
  std::string build = read("CurrentBuildNumber");
  bool server = read("InstallationType") == "Server";
  int code = 25;  // Windows 10 unless the root says otherwise
  if (!major.empty() && support::Atoi(major) >= 10) {
    code = support::Atoi(build) >= 22000 ? 30 : 25;
  } else if (!version.empty()) {
    if (version == "6.0") code = 12;
    else if (version == "6.1") code = 16;
    else if (version == "6.2") code = 19;
    else if (version == "6.3") code = 22;
    else if (version == "5.1") code = 3;
    else if (version == "5.2") code = 4;
    else if (version == "5.0") code = 2;
    else code = 32;
  }
  if (server && code >= 12 && code != 30 && code != 32) ++code;
  return code;
}

}  // namespace frame
