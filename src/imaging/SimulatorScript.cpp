/*
 * Writes a bash script at the mapped path of a Windows program name. The script exports
 * MOXFREMD_ROOT and the given environment, then execs the simulator with its fixed arguments
 * followed by the script's own. Every value goes through ShellQuote, so blanks and quotes stay
 * literal.
 */
#include "imaging/SimulatorScript.h"

#include <fstream>
#include <system_error>

#include "compat/PathMap.h"

namespace imaging {
namespace {

namespace fs = std::filesystem;

// Wraps text in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

support::Status WriteSimulatorScript(const SimulatorScript& s) {
  // With no simulator, success is returned and no file is written.
  if (s.simulator.empty()) return {};
  fs::path exe = compat::MapPath(s.program);
  std::error_code ec;
  // A directory error is ignored here; it shows up as the stream failing below.
  fs::create_directories(exe.parent_path(), ec);
  std::ofstream out(exe, std::ios::binary | std::ios::trunc);
  out << "#!/bin/bash\nexport MOXFREMD_ROOT=" << ShellQuote(compat::RootDir().string()) << "\n";
  for (const auto& [name, value] : s.environment) out << "export " << name << "=" << ShellQuote(value) << "\n";
  out << "exec ";
  if (!s.processName.empty()) out << "-a " << ShellQuote(s.processName) << " ";
  out << ShellQuote(s.simulator.string());
  for (const auto& a : s.arguments) out << " " << ShellQuote(a);
  out << " \"$@\"\n";
  out.close();
  // The check comes after close, so a failure while flushing buffered output also counts.
  if (!out) return support::MakeError(support::Errc::Io, "cannot write " + exe.string());
  // Permission errors are ignored, so the script can be written but not executable.
  fs::permissions(exe, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                           fs::perms::others_exec, ec);
  return {};
}

}  // namespace imaging
