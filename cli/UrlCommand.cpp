// moxfremd url parse TEXT [PREFIX] | show ADDRESS [SECOND [TEXT]]
#include <iostream>

#include "Command.h"
#include "moxfremd/MoxURL.h"
#include "support/CodePage.h"

namespace cli {
namespace {

constexpr const char* kUsage = "url: usage: moxfremd url parse TEXT [PREFIX] | show ADDRESS [SECOND [TEXT]]";

// Returns the argument at i converted from UTF-8 to the ANSI code page, or an empty string past
// the end, so a left-out PREFIX, SECOND or TEXT reaches the library as an empty string.
std::string Arg(const std::vector<std::string>& args, size_t i) {
  return i < args.size() ? support::Utf8ToAnsi(args[i]) : std::string();
}

int Run(const std::vector<std::string>& args) {
  if (args.empty()) return UsageError(kUsage);
  const std::string& verb = args[0];
  if (verb == "parse" && (args.size() == 2 || args.size() == 3)) {
    // If opening the practice database returns false, the command ends with exit 1 before anything
    // is printed.
    if (!OpenPracticeDatabaseIfPresent("url")) return kExitFailed;
    std::string url;
    MoxParseURL(Arg(args, 1), Arg(args, 2), url);
    std::cout << support::AnsiToUtf8(url) << "\n";
    return kExitOk;
  }
  if (verb == "show" && args.size() >= 2 && args.size() <= 4) {
    if (!OpenPracticeDatabaseIfPresent("url")) return kExitFailed;
    // The answer is printed as "true" or "false" and also sets the exit code, so a false from
    // MoxShowURL prints "false" and exits 1.
    bool shown = MoxShowURL(Arg(args, 1), Arg(args, 2), Arg(args, 3));
    std::cout << (shown ? "true" : "false") << "\n";
    return shown ? kExitOk : kExitFailed;
  }
  return UsageError(kUsage);
}

}  // namespace
}  // namespace cli

MOX_CLI_COMMAND("url", "url parse TEXT [PREFIX] | url show ADDRESS [SECOND [TEXT]]", cli::Run);
