/*
 * Finds the platform client program from its registration and reads the relay's time-outs.
 * ClientPath prefers the registered folder and file, read from the user's hive and then the
 * machine's, but only when both exist on disk; otherwise it falls back to the program in the
 * host's platform folder, and failing that gives "". ClientFolder is derived from that result, and
 * each time-out is read afresh from the machine settings on every call.
 */
#include "host/quilon/QuilonClient.h"

#include <filesystem>

#include "compat/PathMap.h"
#include "compat/Registry.h"
#include "host/Paths.h"
#include "support/Number.h"

namespace host::quilon {
namespace {

// Value names match without regard to case. Trailing NUL characters in the stored data are
// removed, so the returned text holds only the value.
std::string Value(compat::HKEY root, const char* key, const char* name) {
  auto snapshot = compat::RegReadKey(root, key);
  if (!snapshot) return {};
  for (const auto& v : snapshot->values) {
    if (!compat::NamesEqualNoCase(v.name, name)) continue;
    std::string text = v.data;
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
  }
  return {};
}

std::string UserThenMachine(const char* name) {
  // Each value falls back separately, so "Path" and "Filename" may come from different hives.
  std::string v = Value(compat::HKEY_CURRENT_USER, kClientKey, name);
  return v.empty() ? Value(compat::HKEY_LOCAL_MACHINE, kClientKey, name) : v;
}

bool IsFile(const std::string& windowsPath) {
  std::error_code ec;
  return std::filesystem::is_regular_file(compat::MapPath(windowsPath), ec);
}

// A relay setting in seconds, 1..600; the default when missing or out of range.
std::chrono::milliseconds Seconds(const char* name, std::chrono::seconds fallback) {
  // "45" gives 45 s; 0, 601 or a value that is not a number gives `fallback`.
  if (auto s = support::ParseInteger(compat::RegReadSetting(compat::HKEY_LOCAL_MACHINE, kRelayKey, name), 1, 600))
    return std::chrono::seconds(*s);
  return fallback;
}

std::string WithBackslash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

}  // namespace

std::string RegisteredClientPath() {
  std::string folder = UserThenMachine("Path"), file = UserThenMachine("Filename");
  return folder.empty() || file.empty() ? std::string() : WithBackslash(folder) + file;
}

std::string DefaultClientPath() { return WithBackslash(GetMoxQuilonPath()) + kClientProgram; }

std::string ClientPath() {
  std::string registered = RegisteredClientPath();
  std::error_code ec;
  // The registered folder must be a directory and the program a regular file; both Windows paths
  // go through compat::MapPath first.
  if (!registered.empty() && std::filesystem::is_directory(compat::MapPath(UserThenMachine("Path")), ec) &&
      IsFile(registered))
    return registered;
  std::string fallback = DefaultClientPath();
  return IsFile(fallback) ? fallback : std::string();
}

std::string ClientFolder() {
  std::string path = ClientPath();
  auto slash = path.rfind('\\');
  // With no backslash, as when ClientPath() is empty, the host's platform folder is used.
  return slash == std::string::npos ? WithBackslash(GetMoxQuilonPath()) : path.substr(0, slash + 1);
}

std::chrono::milliseconds RelayTimeout() { return Seconds("Timeout", kDefaultTimeout); }

std::chrono::milliseconds ClientTimeout() { return Seconds("ClientTimeout", kDefaultClientTimeout); }

}  // namespace host::quilon
