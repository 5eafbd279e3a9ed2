/*
 * Finds the data and plug-in folders relative to the loaded library's file, and environment
 * variables take precedence. LibraryFile asks the dynamic loader which file holds this function's
 * code. BesideLibrary joins a relative folder to that file's folder.
 */
#include "compat/InstallDirs.h"

#include <cstdlib>

#include "compat/posix/DynamicLibrary.h"

// Relative paths from the library's folder, fixed by the build from the
// install layout (GNUInstallDirs); the build tree mirrors that layout.
#ifndef MOX_DATA_RELDIR
#define MOX_DATA_RELDIR "../share/moxfremd"
#endif
#ifndef MOX_PLUGIN_RELDIR
#define MOX_PLUGIN_RELDIR "moxfremd"
#endif

namespace compat {
namespace fs = std::filesystem;

namespace {

fs::path FromEnv(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable and an empty one both count as not set.
  return value && *value ? fs::path(value) : fs::path();
}

fs::path BesideLibrary(const char* relative) {
  const fs::path lib = LibraryFile();
  if (lib.empty()) return {};
  std::error_code ec;
  fs::path dir = fs::weakly_canonical(lib.parent_path() / relative, ec);
  // If weakly_canonical fails, the same joined path is returned with only lexical normalisation.
  return ec ? (lib.parent_path() / relative).lexically_normal() : dir;
}

}  // namespace

fs::path LibraryFile() {
  // The address of this very function identifies the library that contains it.
  const std::string name = posix::DlFileOf(reinterpret_cast<const void*>(&LibraryFile));
  if (name.empty()) return {};
  std::error_code ec;
  fs::path file = fs::canonical(name, ec);
  return ec ? fs::path() : file;
}

fs::path DataDir() {
  if (auto dir = FromEnv("MOXFREMD_DATA_DIR"); !dir.empty()) return dir;
  return BesideLibrary(MOX_DATA_RELDIR);
}

fs::path PluginDir() {
  if (auto dir = FromEnv("MOXFREMD_PLUGIN_DIR"); !dir.empty()) return dir;
  return BesideLibrary(MOX_PLUGIN_RELDIR);
}

fs::path FindPlugin(const char* envVar, const char* fileName) {
  if (auto file = FromEnv(envVar); !file.empty()) return file;
  const fs::path dir = PluginDir();
  std::error_code ec;
  // Only a regular file counts; an error from the check is treated as absent.
  if (dir.empty() || !fs::is_regular_file(dir / fileName, ec)) return {};
  return dir / fileName;
}

}  // namespace compat
