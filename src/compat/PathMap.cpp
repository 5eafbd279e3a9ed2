#include "compat/PathMap.h"

#include <system_error>
#include <vector>

#include "compat/Services.h"
#include "support/CodePage.h"

namespace fs = std::filesystem;

namespace compat {
namespace {

std::vector<std::string> SplitComponents(std::string_view path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (c == '\\' || c == '/') {
      if (!cur.empty()) parts.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(std::move(cur));
  return parts;
}

// Resolves "." and ".." lexically, so neither is ever a component of a
// mapped path; ".." never removes the first `kept` components (a share's
// server and share name), and at the top it stays at the top.
std::vector<std::string> Normalise(const std::vector<std::string>& parts, size_t kept = 0) {
  std::vector<std::string> out;
  for (const auto& p : parts) {
    if (p == ".") continue;
    if (p == "..") {
      if (out.size() > kept) out.pop_back();
      continue;
    }
    out.push_back(p);
  }
  return out;
}

// Appends one component (CP1252) to a native directory, finding an existing
// entry without regard to case when the exact spelling does not exist.
fs::path AppendComponent(const fs::path& dir, const std::string& ansiName) {
  std::string utf8 = support::AnsiToUtf8(ansiName);
  fs::path exact = dir / utf8;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(exact, ec))) return exact;
  fs::directory_iterator it(dir, ec);
  if (ec) return exact;
  for (const auto& entry : it) {
    std::string name = support::Utf8ToAnsi(entry.path().filename().string());
    if (NamesEqualNoCase(name, ansiName)) return entry.path();
  }
  return exact;
}

fs::path AppendAll(fs::path base, const std::vector<std::string>& parts) {
  for (const auto& p : parts) base = AppendComponent(base, p);
  return base;
}

}  // namespace

char ToUpperAnsi(char ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char>(c - 32);
  if (c == 0x9A || c == 0x9C || c == 0x9E) return static_cast<char>(c - 16);
  if (c == 0xFF) return static_cast<char>(0x9F);
  return ch;
}

char ToLowerAnsi(char ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char>(c + 32);
  if (c == 0x8A || c == 0x8C || c == 0x8E) return static_cast<char>(c + 16);
  if (c == 0x9F) return static_cast<char>(0xFF);
  return ch;
}

bool NamesEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ToUpperAnsi(a[i]) != ToUpperAnsi(b[i])) return false;
  return true;
}

fs::path RootDir() { return CurrentServices().root; }

std::string WindowsDirectory() { return "C:\\Windows"; }

bool IsDrivePath(std::string_view p) {
  return p.size() >= 2 && p[1] == ':' &&
         ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

fs::path MapPath(std::string_view path) {
  // The system calls end a path at NUL; what they see is what gets checked.
  path = path.substr(0, path.find('\0'));
  if (!path.empty() && path[0] == '/' && !(path.size() > 1 && path[1] == '/'))
    return fs::path(support::AnsiToUtf8(path));
  if (IsDrivePath(path)) {
    std::string drive = "drive_";
    drive += ToLowerAnsi(path[0]);
    return AppendAll(RootDir() / drive, Normalise(SplitComponents(path.substr(2))));
  }
  if (path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/')) {
    // Server and share are components like any other, so "\\..\..\x" names no
    // place above <root>/unc; ".." below them never climbs above the share.
    return AppendAll(RootDir() / "unc", Normalise(SplitComponents(path.substr(2)), 2));
  }
  if (!path.empty() && path[0] == '\\')  // rooted on the current drive: C:
    return AppendAll(RootDir() / "drive_c", Normalise(SplitComponents(path)));
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return AppendAll(cwd, Normalise(SplitComponents(path)));
}

std::string UnmapPath(const fs::path& nativePath) {
  fs::path root = RootDir().lexically_normal();
  fs::path p = nativePath.lexically_normal();
  auto rel = p.lexically_relative(root);
  if (!rel.empty()) {
    auto it = rel.begin();
    std::string first = it->string();
    if (first.size() == 7 && first.rfind("drive_", 0) == 0) {
      std::string out(1, ToUpperAnsi(first[6]));
      out += ":";
      bool any = false;
      for (++it; it != rel.end(); ++it) {
        if (it->empty()) continue;
        out += "\\" + support::Utf8ToAnsi(it->string());
        any = true;
      }
      if (!any) out += "\\";
      return out;
    }
  }
  return support::Utf8ToAnsi(p.string());
}

}  // namespace compat
