// moxfremd: the operator's tool and our own host program. Global options come
// before the command word: moxfremd [--root DIR] [--now TS] [--answers LIST]
// [--dialog FILE] [--timeout SECONDS] COMMAND [ARG ...]
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <system_error>

#include "Command.h"
#include "HostSetup.h"
#include "compat/Services.h"
#include "support/Clock.h"
#include "support/Number.h"

namespace cli {
namespace {

// Filled by the option loop in Main, read elsewhere through Options() and handed to
// InstallHostForCli.
GlobalOptions g_options;
// A day: longer than any wait a person would sit through.
constexpr std::int64_t kMaxTimeoutSeconds = 24 * 60 * 60;

// A function-local static is built on first use, so MOX_CLI_COMMAND registrations running in other
// files' static initialisers find the map ready; the std::map also keeps the help list sorted by
// name.
std::map<std::string, CommandEntry>& Commands() {
  static std::map<std::string, CommandEntry> commands;
  return commands;
}

// Empty items are kept: "yes,,no" gives {"yes", "", "no"} and "yes," gives {"yes", ""}, while an
// empty text gives no items at all.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
    if (c == ',') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!text.empty()) out.push_back(cur);
  return out;
}

// Every one of these takes a value; the same test also catches them when given after the command
// word.
bool IsGlobalOption(const std::string& word) {
  return word == "--root" || word == "--now" || word == "--answers" || word == "--dialog" || word == "--timeout";
}

void PrintHelp() {
  std::cout << "usage: moxfremd [--root DIR] [--now YYYYMMDDHHMMSS] [--answers yes,no,...] [--dialog FILE]\n"
               "                [--timeout SECONDS] COMMAND [ARG ...]\n"
               "       moxfremd help COMMAND | COMMAND --help | --version\n\ncommands:\n";
  for (const auto& [name, e] : Commands()) std::cout << "  " << e.synopsis << "\n";
  std::cout << "\nexit codes: 0 done, 1 the operation failed or was refused (also a called function's false),\n"
               "2 the command line is wrong (and bare moxfremd, after this help)\n";
}

// One command's usage: each form a line, the first after "usage: ", then
// what the command does.
void PrintCommandUsage(const CommandEntry& e) {
  // Forms come from the entry's own usage text when it has one, else from the synopsis; the loop
  // skips empty pieces, so the trailing newline of UsageFormsOf prints no blank line.
  const auto [synopsisForms, what] = SplitSynopsis(e.synopsis);
  const std::string usage = e.usage.Text();
  const std::string forms = usage.empty() ? UsageFormsOf(e.name, synopsisForms) : usage;
  std::string::size_type start = 0;
  bool first = true;
  while (start <= forms.size()) {
    auto end = forms.find('\n', start);
    if (end == std::string::npos) end = forms.size();
    if (end > start) {
      std::cout << (first ? "usage: " : "       ") << "moxfremd " << forms.substr(start, end - start) << "\n";
      first = false;
    }
    start = end + 1;
  }
  if (!what.empty()) std::cout << what << "\n";
}

int UnknownCommand(const std::string& name) {
  return UsageError("unknown command '" + name + "' (see moxfremd --help)");
}

// A root is made by init only; any other command on a folder init never laid
// out would make an empty practice of its own there.
bool RootIsInitialised(const std::filesystem::path& root) {
  std::error_code ec;
  // Any filesystem error counts as not initialised, since the error code is dropped.
  return std::filesystem::is_directory(root / "drive_c" / "Windows", ec);
}

}  // namespace

const GlobalOptions& Options() { return g_options; }

// For group "url" and "url: usage: moxfremd url parse TEXT [PREFIX] | show ADDRESS", the "usage: "
// and "moxfremd " prefixes are cut, the " | " pieces are split, and the missing group is added:
// "url parse TEXT [PREFIX]\nurl show ADDRESS\n".
std::string UsageFormsOf(const std::string& group, const std::string& usage) {
  std::string text = usage;
  if (auto at = text.find("usage: "); at != std::string::npos) text = text.substr(at + 7);
  if (text.rfind("moxfremd ", 0) == 0) text = text.substr(9);
  std::string forms;
  for (std::string::size_type start = 0; start <= text.size();) {
    auto end = text.find(" | ", start);
    if (end == std::string::npos) end = text.size();
    std::string form = text.substr(start, end - start);
    if (form.rfind(group + " ", 0) != 0 && form != group) form = group + " " + form;
    forms += form + "\n";
    // After the last piece end equals the size, so start passes it and the loop stops.
    start = end + 3;
  }
  return forms;
}

// Splits at the first run of two spaces: "sim [NAME [ARG ...]]    run a simulator" gives the form
// "sim [NAME [ARG ...]]" and the text "run a simulator"; with no double space the whole synopsis
// is the form.
std::pair<std::string, std::string> SplitSynopsis(const std::string& synopsis) {
  const auto gap = synopsis.find("  ");
  if (gap == std::string::npos) return {synopsis, {}};
  const auto text = synopsis.find_first_not_of(' ', gap);
  return {synopsis.substr(0, gap), text == std::string::npos ? std::string() : synopsis.substr(text)};
}

void RegisterCommand(CommandEntry entry) {
  // The name is copied before the entry is moved; a later registration under the same name
  // replaces the earlier one.
  std::string name = entry.name;
  Commands()[name] = std::move(entry);
}

int UsageError(const std::string& message) {
  std::cerr << "moxfremd: " << message << "\n";
  return kExitUsage;
}

int Failure(const std::string& message) {
  std::cerr << "moxfremd: " << message << "\n";
  return kExitFailed;
}

int Main(int argc, char** argv) {
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    // Advances i past the value, so the loop never reads a value such as "--help" as an option of
    // its own.
    auto value = [&](const char* opt) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)opt;
      return argv[++i];
    };
    if (IsGlobalOption(a)) {
      const char* v = value(a.c_str());
      if (!v) return UsageError(a + " needs a value");
      if (a == "--root") g_options.root = v;
      else if (a == "--now") g_options.now = v;
      else if (a == "--answers") g_options.answers = SplitList(v);
      else if (a == "--dialog") g_options.dialogScript = v;
      else if (auto s = support::ParseInteger(v, 1, kMaxTimeoutSeconds)) g_options.timeoutSeconds = static_cast<int>(*s);
      else return UsageError("--timeout expects whole seconds from 1 to " + std::to_string(kMaxTimeoutSeconds) +
                             ", got '" + v + "'");
    } else if (a == "-h" || a == "--help") {
      PrintHelp();
      return kExitOk;
    } else if (a == "--version") {
      std::cout << "moxfremd " << MOXFREMD_VERSION << "\n";
      return kExitOk;
    } else if (a.rfind("--", 0) == 0) {
      return UsageError("unknown option " + a);
    } else {
      break;
    }
  }
  // A bare command line prints the help but exits 2, unlike an explicit --help.
  if (i >= argc) {
    PrintHelp();
    return kExitUsage;
  }
  std::vector<std::string> args(argv + i + 1, argv + argc);
  if (std::string(argv[i]) == "help") {
    if (args.empty()) {
      PrintHelp();
      return kExitOk;
    }
    auto it = Commands().find(args[0]);
    if (args.size() > 1 || it == Commands().end()) return args.size() > 1 ? UsageError("usage: moxfremd help COMMAND") : UnknownCommand(args[0]);
    PrintCommandUsage(it->second);
    return kExitOk;
  }
  auto it = Commands().find(argv[i]);
  if (it == Commands().end()) return UnknownCommand(argv[i]);

  // `COMMAND --help` only shows the command's usage: it never runs the
  // command with "--help" as one of its words. `sim NAME` hands every word
  // after the name to the simulator.
  const auto ownWords = it->first == "sim" ? args.begin() + std::min<std::ptrdiff_t>(1, args.size()) : args.end();
  // For "sim foo --help" ownWords stops after "foo", so "--help" goes to the simulator; for plain
  // "sim" the bound is min(1, 0) = 0 and nothing is checked.
  if (std::find(args.begin(), ownWords, "--help") != ownWords) {
    PrintCommandUsage(it->second);
    return kExitOk;
  }
  for (auto a = args.begin(); a != ownWords; ++a)
    if (IsGlobalOption(*a))
      return UsageError(*a + " is a global option: give it before the command (moxfremd " + *a + " ... " + it->first +
                        " ...)");
  // The fixed time is set only once the command is known to exist and before the host is
  // installed, so the command reads it.
  if (!g_options.now.empty() && !support::SetFixedNow(g_options.now))
    return UsageError("--now expects YYYYMMDDHHMMSS, got '" + g_options.now + "'");
  // Absolute, because the root is written into the program files of the
  // simulators, which run from folders of their own.
  std::error_code ec;
  std::filesystem::path root = std::filesystem::absolute(
      g_options.root.empty() ? compat::DefaultRootDir() : std::filesystem::path(g_options.root), ec).lexically_normal();
  // "/srv/root/" normalises to a path with an empty filename; its parent_path drops the trailing
  // separator, while "/" has no relative path and stays as it is.
  if (!root.has_filename() && root.has_relative_path()) root = root.parent_path();
  if (ec) return Failure("cannot resolve the root folder '" + g_options.root + "': " + ec.message());
  // init is the only command allowed on a folder that is not yet laid out, since it is the one
  // that lays it out.
  if (it->first != "init" && !RootIsInitialised(root))
    return Failure("'" + root.string() + "' is not a workstation root: run `moxfremd --root '" + root.string() +
                   "' init` first (or give the root of one with --root)");
  // The services bundle carries the resolved root and is installed before the host and the command
  // run, so both see it.
  compat::Services services;
  services.root = root;
  compat::SetServices(std::move(services));
  InstallHostForCli(g_options);

  return it->second.run(args);
}

}  // namespace cli

int main(int argc, char** argv) {
  // Keeps iostreams in step with C stdio, so output written through both appears in call order.
  std::ios::sync_with_stdio(true);
  return cli::Main(argc, argv);
}
