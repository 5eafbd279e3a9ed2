/*
 * Finds a file the build produced, by an environment override or by searching folders near the
 * running program.
 */
#include "compat/BuiltFiles.h"

#include <cstdlib>
#include <vector>

namespace compat {

std::filesystem::path FindBuiltFile(const char* envVar, std::initializer_list<const char*> relativeNames) {
  namespace fs = std::filesystem;
  // A set variable wins even when its file does not exist; it is returned without checking.
  if (const char* env = std::getenv(envVar); env && *env) return env;
  std::error_code ec;
  // When the link cannot be read, only the folder from the bin-dir variable is searched.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  std::vector<fs::path> dirs;
  if (!ec) dirs = {self.parent_path(), self.parent_path().parent_path()};
  if (const char* bin = std::getenv("MOXFREMD_BIN_DIR"); bin && *bin) dirs.emplace_back(bin);
  // Folders are tried in order, and each folder is tried with every name in turn before the next
  // folder.
  for (const auto& d : dirs)
    for (const char* rel : relativeNames)
      if (fs::is_regular_file(d / rel, ec)) return fs::absolute(d / rel, ec);
  return {};
}

}  // namespace compat
