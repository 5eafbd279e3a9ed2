// moxfremd: the operator's tool and our own host program. Global options come
// before the command word: moxfremd [--root DIR] [--now TS] [--answers LIST]
// [--dialog FILE] [--timeout SECONDS] COMMAND [ARG ...]
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>

#include "Command.h"
#include "HostSetup.h"
#include "compat/Services.h"
#include "support/Clock.h"
#include "support/Number.h"

namespace cli {
namespace {

GlobalOptions g_options;
// A day: longer than any wait a person would sit through.
constexpr std::int64_t kMaxTimeoutSeconds = 24 * 60 * 60;

std::map<std::string, CommandEntry>& Commands() {
  static std::map<std::string, CommandEntry> commands;
  return commands;
}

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

void PrintHelp() {
  std::cout << "usage: moxfremd [--root DIR] [--now YYYYMMDDHHMMSS] [--answers yes,no,...] [--dialog FILE]\n"
               "                [--timeout SECONDS] COMMAND [ARG ...]\n\ncommands:\n";
  for (const auto& [name, e] : Commands()) std::cout << "  " << e.synopsis << "\n";
}

}  // namespace

const GlobalOptions& Options() { return g_options; }

void RegisterCommand(CommandEntry entry) {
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
    auto value = [&](const char* opt) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)opt;
      return argv[++i];
    };
    if (a == "--root" || a == "--now" || a == "--answers" || a == "--dialog" || a == "--timeout") {
      const char* v = value(a.c_str());
      if (!v) return UsageError(a + " needs a value");
      if (a == "--root") g_options.root = v;
      else if (a == "--now") g_options.now = v;
      else if (a == "--answers") g_options.answers = SplitList(v);
      else if (a == "--dialog") g_options.dialogScript = v;
      else if (auto s = support::ParseInteger(v, 1, kMaxTimeoutSeconds)) g_options.timeoutSeconds = static_cast<int>(*s);
      else return UsageError("--timeout expects whole seconds from 1 to " + std::to_string(kMaxTimeoutSeconds) +
                             ", got '" + v + "'");
    } else if (a == "-h" || a == "--help" || a == "help") {
      PrintHelp();
      return kExitOk;
    } else if (a.rfind("--", 0) == 0) {
      return UsageError("unknown option " + a);
    } else {
      break;
    }
  }
  if (i >= argc) {
    PrintHelp();
    return kExitUsage;
  }
  auto it = Commands().find(argv[i]);
  if (it == Commands().end()) return UsageError(std::string("unknown command '") + argv[i] + "' (see moxfremd --help)");

  // `COMMAND --help` only shows the command's usage: it never runs the
  // command with "--help" as one of its words.
  std::vector<std::string> args(argv + i + 1, argv + argc);
  if (std::find(args.begin(), args.end(), "--help") != args.end()) {
    std::cout << "usage: moxfremd " << it->second.synopsis << "\n";
    return kExitOk;
  }
  if (!g_options.now.empty() && !support::SetFixedNow(g_options.now))
    return UsageError("--now expects YYYYMMDDHHMMSS, got '" + g_options.now + "'");
  compat::Services services;
  services.root = g_options.root.empty() ? compat::DefaultRootDir() : std::filesystem::path(g_options.root);
  compat::SetServices(std::move(services));
  InstallHostForCli(g_options);

  return it->second.run(args);
}

}  // namespace cli

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(true);
  return cli::Main(argc, argv);
}
