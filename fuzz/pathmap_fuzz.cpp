// The path mapper on arbitrary bytes, taken as they come and as the rest of a
// drive path, a share path and a path rooted on the current drive, and on the
// paths of file URLs: a drive path maps below <root>/drive_<letter>, a share
// path below <root>/unc, a rooted path below <root>/drive_c, and no mapped
// component is ".", ".." or empty or holds a NUL, so nothing leaves the root.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "compat/PathMap.h"
#include "compat/UrlMon.h"

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The folder a Windows path must map into; empty for a native or relative
// path, which the mapper leaves to the caller.
fs::path Base(const fs::path& root, std::string_view path) {
  path = path.substr(0, path.find('\0'));
  if (!path.empty() && path[0] == '/' && !(path.size() > 1 && path[1] == '/')) return {};  // native
  if (compat::IsDrivePath(path)) return root / ("drive_" + std::string(1, compat::ToLowerAnsi(path[0])));
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return root / "unc";
  if (!path.empty() && path[0] == '\\') return root / "drive_c";
  return {};
}

bool Below(const fs::path& mapped, const fs::path& base) {
  auto it = mapped.begin();
  for (const auto& part : base) {
    if (it == mapped.end() || *it != part) return false;
    ++it;
  }
  for (; it != mapped.end(); ++it) {
    const std::string& name = it->native();
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos) return false;
  }
  return true;
}

void CheckMapped(const fs::path& root, const std::string& path) {
  fs::path base = Base(root, path);
  if (base.empty()) return;
  const fs::path mapped = compat::MapPath(path);
  if (!Below(mapped, base)) std::fprintf(stderr, "%s maps to %s\n", path.c_str(), mapped.c_str());
  Check(Below(mapped, base), "a drive, share or rooted path maps below its folder of the root");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path root = [] {
    const fs::path& r = FuzzRoot("pathmap_fuzz");
    // Existing names, so the search without regard to case has entries to find.
    fs::create_directories(r / "unc" / "Srv" / "Share" / "Sub");
    fs::create_directories(r / "drive_d" / "Mox");
    return r;
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const char* prefix : {"", "C:", "C:\\", "\\\\", "//", "\\\\srv\\", "\\"}) CheckMapped(root, prefix + text);
  if (auto path = compat::PathFromUrl(text)) CheckMapped(root, *path);
  if (auto url = compat::CanonicalizeUrl(text))
    if (auto path = compat::PathFromUrl(*url)) CheckMapped(root, *path);
  return 0;
}
