#include "compat/Module.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <system_error>

#include "compat/InstallDirs.h"
#include "compat/posix/DynamicLibrary.h"

// The plug-in folder's name beside the library, fixed by the build
// (cmake/MoxLayout.cmake).
#ifndef MOX_PLUGIN_RELDIR
#define MOX_PLUGIN_RELDIR "moxfremd"
#endif

namespace compat {
namespace fs = std::filesystem;

namespace {

std::mutex g_mutex;
std::map<std::string, const void*> g_tables;  // by module and entry; never unloaded

using EntryFn = const void* (*)();

}  // namespace

fs::path ModuleDir() {
  const char* value = std::getenv("MOXFREMD_MODULE_DIR");
  if (value && *value) return value;
  // Modules ship beside the plug-ins, but an override of the plug-in folder
  // (a test's fake plug-ins) must not take the library's own pieces away.
  const fs::path lib = LibraryFile();
  if (lib.empty()) return {};
  return lib.parent_path() / MOX_PLUGIN_RELDIR;
}

support::Result<const void*> LoadModuleTable(const ModuleInfo& module) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const std::string key = std::string(module.name) + '\n' + module.entry;
  if (auto it = g_tables.find(key); it != g_tables.end()) return it->second;

  const fs::path file = ModuleDir() / ("lib" + std::string(module.name) + ".so");
  std::error_code ec;
  if (!fs::is_regular_file(file, ec))
    return support::MakeError(support::Errc::Unsupported,
                              std::string(module.purpose) + " is not installed: " + file.string() +
                                  " is missing (it comes with the Debian package moxfremd)");
  std::string why;
  void* handle = posix::DlOpen(file.string(), why);
  if (!handle)
    return support::MakeError(support::Errc::Unsupported,
                              std::string(module.purpose) + " cannot be loaded: " + why +
                                  " (install the Debian package " + module.package + ")");
  auto entry = reinterpret_cast<EntryFn>(posix::DlSym(handle, module.entry));
  const void* table = entry ? entry() : nullptr;
  if (!table) {
    posix::DlClose(handle);
    return support::MakeError(support::Errc::Unsupported, std::string(module.purpose) + ": " + file.string() +
                                                              " has no " + module.entry + " (a module of another build)");
  }
  g_tables.emplace(key, table);
  return table;
}

}  // namespace compat
