#include "compat/ProgramScript.h"

#include <fstream>
#include <system_error>

#include "compat/PathMap.h"

namespace compat {
namespace {

namespace fs = std::filesystem;

std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

support::Status InstallProgramScript(const std::string& windowsExe, const fs::path& program,
                                     const std::vector<std::pair<std::string, std::string>>& environment) {
  fs::path exe = MapPath(windowsExe);
  std::error_code ec;
  fs::create_directories(exe.parent_path(), ec);
  if (ec) return support::MakeError(support::Errc::Io, "cannot make " + exe.parent_path().string() + ": " + ec.message());
  std::string script = "#!/bin/sh\nMOXFREMD_ROOT=" + ShellQuote(RootDir().string());
  for (const auto& [name, value] : environment) script += " " + name + "=" + ShellQuote(value);
  script += " exec " + ShellQuote(program.string()) + " \"$@\"\n";
  {
    std::ofstream out(exe, std::ios::binary | std::ios::trunc);
    out << script;
    if (!out.flush()) return support::MakeError(support::Errc::Io, "cannot write " + exe.string());
  }
  fs::permissions(exe, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                           fs::perms::others_exec, ec);
  if (ec) return support::MakeError(support::Errc::Io, "cannot make " + exe.string() + " executable: " + ec.message());
  return {};
}

}  // namespace compat
