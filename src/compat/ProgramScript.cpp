/*
 * Writes and reads back the shell scripts that stand in for Windows programs. ScriptText builds
 * the script text and quotes every value with ShellQuote. InstallProgramScript writes that text at
 * the mapped Windows path and makes it executable. ProgramScriptTarget reads the native program
 * back out of a script, from its "program=" line or, when that line is absent, from its "exec"
 * line, using UnquoteWord to undo ShellQuote. Both sides depend on one layout: a file counts as a
 * script only when it begins with exactly kScriptStart.
 */
#include "compat/ProgramScript.h"

#include <fstream>
#include <string_view>
#include <system_error>

#include "compat/PathMap.h"

namespace compat {
namespace {

namespace fs = std::filesystem;

// Single quotes keep every character literal. An embedded quote closes the quoting, adds an
// escaped quote and reopens it: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string ScriptText(const ProgramScript& s) {
  // Absolute: the program runs in folders of its own.
  std::error_code ec;
  const fs::path root = fs::absolute(RootDir(), ec);
  // If the root cannot be made absolute, it is written as RootDir returns it.
  std::string script = "#!/bin/bash\nexport MOXFREMD_ROOT=" + ShellQuote((ec ? RootDir() : root).string()) + "\n";
  for (const auto& [name, value] : s.environment) script += "export " + name + "=" + ShellQuote(value) + "\n";
  const std::string var = kHostPluginDirVariable;
  const std::string name = ShellQuote(s.program.filename().string());
  script += "program=" + ShellQuote(s.program.string()) + "\n";
  script += "if [ ! -x \"$program\" ] && [ -n \"$" + var + "\" ] && [ -x \"$" + var + "\"/" + name + " ]; then\n"
            "  program=\"$" + var + "\"/" + name + "\n"
            "fi\n"
            "if [ ! -x \"$program\" ]; then\n"
            "  echo \"$0: the program $program is gone (moxfremd moved or removed?), and the running moxfremd has no \"" + name +
            "\" in its plug-in folder\" >&2\n"
            "  exit 127\n"
            "fi\n";
  script += "exec ";
  // In bash, exec -a sets the argv[0] the program sees.
  if (!s.processName.empty()) script += "-a " + ShellQuote(s.processName) + " ";
  script += "\"$program\"";
  for (const auto& a : s.arguments) script += " " + ShellQuote(a);
  // The script's own arguments come after the fixed ones, and the redirections apply to the
  // program that exec starts.
  script += " \"$@\"";
  if (!s.output.empty()) script += " </dev/null >>" + ShellQuote(s.output.string()) + " 2>&1";
  return script + "\n";
}

constexpr std::string_view kScriptStart = "#!/bin/bash\nexport MOXFREMD_ROOT=";

// The first shell word of `text` as ShellQuote wrote it; advances `pos`.
std::string UnquoteWord(const std::string& text, std::size_t& pos) {
  std::string word;
  if (pos >= text.size() || text[pos] != '\'') return word;
  ++pos;
  while (pos < text.size()) {
    if (text.compare(pos, 4, "'\\''") == 0) {
      word += '\'';
      pos += 4;
    } else if (text[pos] == '\'') {
      ++pos;
      break;
    } else {
      word += text[pos++];
    }
  }
  // Skips the single blank ScriptText puts between words, so pos lands on the next quoted word.
  if (pos < text.size() && text[pos] == ' ') ++pos;
  return word;
}

}  // namespace

fs::path ProgramScriptTarget(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string text(4096, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Only the first 4096 bytes are examined. A missing file reads nothing and so fails the prefix
  // check.
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.compare(0, kScriptStart.size(), kScriptStart) != 0) return {};
  // The program the script was written for (it falls back to the running
  // install's copy only when that one is gone).
  std::size_t pos = text.find("\nprogram=");
  if (pos != std::string::npos) {
    // 9 is the length of "\nprogram=".
    pos += 9;
    return UnquoteWord(text, pos);
  }
  // Scripts of roots made before the fallback run their program directly.
  pos = text.find("\nexec ");
  if (pos == std::string::npos) return {};
  pos += 6;
  if (text.compare(pos, 3, "-a ") == 0) {
    pos += 3;
    // Skips the quoted process name that follows -a.
    UnquoteWord(text, pos);
  }
  return UnquoteWord(text, pos);
}

support::Status InstallProgramScript(const ProgramScript& s) {
  if (s.program.empty()) return {};
  fs::path exe = MapPath(s.windowsExe);
  std::error_code ec;
  fs::create_directories(exe.parent_path(), ec);
  if (ec) return support::MakeError(support::Errc::Io, "cannot make " + exe.parent_path().string() + ": " + ec.message());
  {
    std::ofstream out(exe, std::ios::binary | std::ios::trunc);
    out << ScriptText(s);
    // The inner block closes the stream before the permissions are changed.
    if (!out.flush()) return support::MakeError(support::Errc::Io, "cannot write " + exe.string());
  }
  // This gives the owner read, write and execute, and group and others read and execute, i.e. mode
  // 0755.
  fs::permissions(exe, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                           fs::perms::others_exec, ec);
  if (ec) return support::MakeError(support::Errc::Io, "cannot make " + exe.string() + " executable: " + ec.message());
  return {};
}

}  // namespace compat
