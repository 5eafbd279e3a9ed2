/*
 * Resolves a file or address to the open command of the root's HKEY_CLASSES_ROOT associations and
 * offers the result as an IShellOpener. FindOpenCommand refuses empty or quoted targets and lets
 * AssociatedCommand pick the registry key: the scheme's key for addresses, or the ProgID and then
 * the extension key for files. FillCommand then splits the command with every target placeholder
 * marked, puts the target into each marked argument and writes the line again. AssociationShell
 * starts that line with its launcher and asks the desktop opener only when no association exists.
 * RegisterOpenCommand and RegisterFileType write the same keys the lookup reads.
 */
#include "compat/ShellAssociation.h"

#include "compat/CommandLine.h"
#include "compat/PathMap.h"
#include "compat/Registry.h"
#include "compat/UrlMon.h"
#include "support/CodePage.h"

namespace compat {
namespace {

// The default value of HKCR\<subKey> as text, empty when there is none.
std::string ClassesDefault(const std::string& subKey) { return RegReadText(HKEY_CLASSES_ROOT, subKey, ""); }

// "txtfile" reads the default value of HKCR\txtfile\shell\open\command.
std::string OpenCommandOf(const std::string& classKey) { return ClassesDefault(classKey + "\\shell\\open\\command"); }

// The extension of a file target with its dot (".rtf"), empty when it has none.
std::string ExtensionOf(std::string_view target) {
  // A dot before the last separator or at the very end gives no extension. "C:\a.b\readme" and
  // "x." give "", and "C:\doc\x.rtf" gives ".rtf".
  size_t slash = target.find_last_of("\\/");
  size_t dot = target.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash) || dot + 1 == target.size())
    return {};
  return std::string(target.substr(dot));
}

std::string AssociatedCommand(std::string_view target, bool isUrl) {
  if (isUrl) return OpenCommandOf(*UrlScheme(target));
  std::string ext = ExtensionOf(target);
  if (ext.empty()) return {};
  std::string progId = ClassesDefault(ext);
  std::string command = progId.empty() ? std::string() : OpenCommandOf(progId);
  // The ProgID's command wins. When the ProgID is missing or has no command, the extension's own
  // shell\open\command is used.
  return command.empty() ? OpenCommandOf(ext) : command;
}

// Stands for the target while the command is split into arguments: NUL, which
// no command line can hold and the splitter takes as a plain character.
constexpr char kTargetMark = '\0';

// `command` with "%*", "%%" and "%2".."%9" replaced as text and every
// "%1"/"%L" marked; `marked` tells whether there was one.
std::string MarkPlaceholders(std::string_view command, std::string_view parameters, bool& marked) {
  std::string out;
  marked = false;
  for (size_t i = 0; i < command.size(); ++i) {
    char c = command[i];
    char next = i + 1 < command.size() ? command[i + 1] : '\0';
    // A '%' at the end of the command is copied as is.
    if (c != '%' || next == '\0') {
      out += c;
      continue;
    }
    // Consumes the placeholder's second character so that it is not copied again.
    ++i;
    if (next == '1' || next == 'L' || next == 'l') {
      out += kTargetMark;
      marked = true;
    } else if (next == '*') {
      out += parameters;
    } else if (next == '%') {
      out += '%';
    } else if (!(next >= '2' && next <= '9')) {
      out += '%';
      out += next;
    }
  }
  return out;
}

// The command line with the target in place of its placeholders. The command
// is split first and the target put into the argument its placeholder stands
// in ("%1", "\"%1\"", "--file=%1", "\"--file=%1\"" alike), then every argument
// is quoted again: however the command quotes, the target stays inside the
// one argument it was placed in.
support::Result<std::string> FillCommand(std::string_view command, const std::string& target,
                                         std::string_view parameters) {
  // A NUL already present in the command or the parameters would be taken for a target mark.
  if (command.find(kTargetMark) != std::string_view::npos || parameters.find(kTargetMark) != std::string_view::npos)
    return support::MakeError(support::Errc::InvalidArgument, "a command line cannot hold a NUL character");
  bool marked = false;
  std::vector<std::string> argv = CommandLineToArgv(MarkPlaceholders(command, parameters, marked));
  // An empty first argument means the command names no program to start.
  if (argv.empty() || argv[0].empty())
    return support::MakeError(support::Errc::InvalidArgument,
                              "the open command names no program: " + support::AnsiToUtf8(std::string(command)));
  // Every mark in an argument is replaced. The search resumes past the inserted target, so
  // "--file=" plus the mark with target "C:\a b.txt" becomes one argument, "--file=C:\a b.txt".
  for (auto& arg : argv)
    for (size_t at = arg.find(kTargetMark); at != std::string::npos; at = arg.find(kTargetMark, at + target.size()))
      arg.replace(at, 1, target);
  // With no "%1" or "%L" in the command, the target becomes the last argument.
  if (!marked) argv.push_back(target);
  std::string line = ArgvToCommandLine(argv);
  // An empty line from ArgvToCommandLine is treated as failure and reported with both the target
  // and the command.
  if (line.empty())
    return support::MakeError(support::Errc::InvalidArgument,
                              "the program of the open command cannot be written with " +
                                  support::AnsiToUtf8(target) + ": " + support::AnsiToUtf8(std::string(command)));
  return line;
}

class AssociationShell : public IShellOpener {
 public:
  AssociationShell(std::shared_ptr<IProcessLauncher> launcher, std::shared_ptr<IShellOpener> desktop)
      : m_launcher(std::move(launcher)), m_desktop(std::move(desktop)) {}

  support::Result<std::shared_ptr<IProcess>> Execute(const std::string& verb, const std::string& file,
                                                     const std::string& parameters,
                                                     const std::string& directory) override {
    // Any verb other than "open" goes to the desktop opener unchanged; an empty verb counts as
    // "open".
    if (!verb.empty() && !NamesEqualNoCase(verb, "open")) return m_desktop->Execute(verb, file, parameters, directory);
    auto command = FindOpenCommand(file, parameters);
    if (command) return m_launcher->Start(ProcessStart{*command, directory});
    // Only NotFound falls back to the desktop opener. Refusals such as a quoted target are
    // returned without asking it.
    if (command.error().code != support::Errc::NotFound) return command.error();
    auto desktop = m_desktop->Execute(verb, file, parameters, directory);
    // A desktop success, or any desktop error other than Unsupported, is passed on. Unsupported is
    // turned into NotFound naming the file, with the desktop's message appended.
    if (desktop || desktop.error().code != support::Errc::Unsupported) return desktop;
    return support::MakeError(support::Errc::NotFound, "no program is associated with " + support::AnsiToUtf8(file) +
                                                           " (" + desktop.error().message + ")");
  }

 private:
  std::shared_ptr<IProcessLauncher> m_launcher;
  std::shared_ptr<IShellOpener> m_desktop;
};

}  // namespace

support::Result<std::string> FindOpenCommand(std::string_view target, std::string_view parameters) {
  if (target.empty()) return support::MakeError(support::Errc::InvalidArgument, "nothing to open");
  // A quote inside the target could close the quoting of the argument it is placed in.
  if (target.find('"') != std::string_view::npos)
    return support::MakeError(support::Errc::InvalidArgument,
                              "a double quote cannot stand in a file name or address: " + support::AnsiToUtf8(std::string(target)));
  // A scheme needs two or more characters, so "C:\x" is handled as a file.
  const bool isUrl = UrlScheme(target).ok();
  std::string command = AssociatedCommand(target, isUrl);
  if (command.empty())
    return support::MakeError(support::Errc::NotFound,
                              "no program is associated with " + support::AnsiToUtf8(std::string(target)));
  std::vector<std::string> argv = CommandLineToArgv(command);
  std::string argument(target);
  // When the program is named by a native path starting with '/', a file target is mapped to its
  // host path and converted back from UTF-8. A URL target, or a program named by a Windows path,
  // gets the target as given.
  if (!isUrl && !argv.empty() && !argv[0].empty() && argv[0][0] == '/')
    argument = support::Utf8ToAnsi(MapPath(argument).string());
  return FillCommand(command, argument, parameters);
}

namespace {

support::Status SetClassesValue(const std::string& subKey, const char* name, const std::string& text) {
  HKEY key = nullptr;
  // Creates the key when it is missing. The value's size counts the terminating NUL, and rc
  // carries whichever call failed.
  LONG rc = RegCreateKeyEx(HKEY_CLASSES_ROOT, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (rc == ERROR_SUCCESS) {
    rc = RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
  }
  if (rc != ERROR_SUCCESS)
    return support::MakeError(support::Errc::Io, "cannot write HKCR\\" + support::AnsiToUtf8(subKey) +
                                                     " (error " + std::to_string(rc) + ")");
  return {};
}

}  // namespace

support::Status RegisterOpenCommand(const std::string& classKey, const std::string& command) {
  return SetClassesValue(classKey + "\\shell\\open\\command", "", command);
}

support::Status RegisterFileType(const std::string& extension, const std::string& progId) {
  return SetClassesValue(extension, "", progId);
}

std::shared_ptr<IShellOpener> MakeAssociationShell(std::shared_ptr<IProcessLauncher> launcher,
                                                   std::shared_ptr<IShellOpener> desktop) {
  return std::make_shared<AssociationShell>(std::move(launcher), std::move(desktop));
}

}  // namespace compat
