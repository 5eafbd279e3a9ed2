// moxfremd open FILE | open --db PATH: opens a file with the program of its
// type (the root's associations, else the desktop's); --db opens a copy of a
// database-held file and waits for the program to end.
#include <iostream>

#include "Command.h"
#include "moxfremd/Documents.h"
#include "support/CodePage.h"

namespace cli {
namespace {

constexpr const char* kUsage = "open: usage: moxfremd open FILE | open --db PATH";
constexpr int kShowNormal = 1;

int Run(const std::vector<std::string>& args) {
  bool db = !args.empty() && args[0] == "--db";
  if (args.size() != (db ? 2u : 1u)) return UsageError(kUsage);
  std::string path = support::Utf8ToAnsi(args.back());
  if (db ? !OpenPracticeDatabase("open") : !OpenPracticeDatabaseIfPresent("open")) return kExitFailed;
  bool opened = db ? OpenFileByTypeDB(nullptr, path.c_str(), kShowNormal) : OpenFileByType(nullptr, path.c_str(), kShowNormal);
  std::cout << (opened ? "true" : "false") << "\n";
  return opened ? kExitOk : Failure("open: " + args.back() + " could not be opened (see the trace)");
}

}  // namespace
}  // namespace cli

MOX_CLI_COMMAND("open", "open FILE | open --db PATH", cli::Run);
