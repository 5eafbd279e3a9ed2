// moxfremd files list [FOLDER] | get PATH OUT | put IN PATH | delete PATH:
// the database-held files by their Windows path under the data path
// (IN and OUT are files of this machine).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "Command.h"
#include "compat/posix/AtomicFile.h"
#include "host/Paths.h"
#include "host/dbfiles/DBFiles.h"
#include "host/records/KtDatabase.h"
#include "support/CodePage.h"

namespace cli {
namespace {

// One usage text serves every wrong form, from an unknown verb to a wrong argument count.
constexpr const char* kUsage = "files: usage: moxfremd files list [FOLDER] | get PATH OUT | put IN PATH | delete PATH";

// A Windows path under the data path, from the terminal (UTF-8).
bool DataPath(const std::string& utf8, std::string& ansi) {
  // On a path outside the data path the usage error is reported here, and the caller only returns
  // the usage exit code.
  ansi = support::Utf8ToAnsi(utf8);
  if (ContainsMoxDataPath(ansi)) return true;
  UsageError("files: not under the data path " + support::AnsiToUtf8(GetMoxDataPath()) + ": " + utf8);
  return false;
}

int Run(const std::vector<std::string>& args) {
  if (args.empty()) return UsageError(kUsage);
  const std::string& verb = args[0];
  // The expected argument count per verb, verb included: list 1 or 2, delete 2, get and put 3; 0
  // marks an unknown verb or too many list arguments, e.g. "get P OUT" needs 3.
  size_t want = verb == "list" ? (args.size() <= 2 ? args.size() : 0) : verb == "delete" ? 2 : (verb == "get" || verb == "put") ? 3 : 0;
  if (want == 0 || args.size() != want) return UsageError(kUsage);
  std::string path;
  // The database path is the list folder (the data path itself when none is given), the second
  // argument for put (IN is local), else the first.
  if (!DataPath(verb == "list" ? (args.size() == 2 ? args[1] : support::AnsiToUtf8(GetMoxDataPath())) : verb == "put" ? args[2] : args[1], path))
    return kExitUsage;

  // The database is opened only after all arguments have passed, so a usage error never opens it.
  if (!OpenPracticeDatabase("files")) return kExitFailed;
  int rc = kExitOk;
  if (verb == "list") {
    auto list = host::dbfiles::List(path);
    if (!list) rc = Failure("files: " + list.error().message);
    else
      for (const auto& e : *list)
        std::cout << LineField(e.path) << '\t' << (e.folder ? std::string("-") : std::to_string(e.size)) << '\t'
                  << (e.folder ? std::string("-") : e.modified) << '\n';
  } else if (verb == "get") {
    auto bytes = host::dbfiles::Read(path);
    if (!bytes) rc = Failure("files: " + bytes.error().message);
    else if (auto st = compat::posix::WriteFileAtomic(std::filesystem::path(args[2]), *bytes); !st) rc = Failure("files: " + st.error().message);
  } else if (verb == "put") {
    std::ifstream in(std::filesystem::path(args[1]), std::ios::binary);
    if (!in) {
      rc = Failure("files: cannot read " + args[1]);
    } else {
      // The whole local file is read in binary, so the bytes are stored unchanged.
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (auto st = host::dbfiles::Write(path, bytes); !st) rc = Failure("files: " + st.error().message);
    }
  } else {
    if (auto st = host::dbfiles::Remove(path); !st) rc = Failure("files: " + st.error().message);
  }
  // Results are kept in rc rather than returned early, so the database is closed after every verb,
  // failed or not.
  host::ClosePracticeDatabase();
  return rc;
}

}  // namespace

MOX_CLI_COMMAND("files", "files list [DIR]|get P OUT|put IN P|delete P  database-held files under the data path", Run);

}  // namespace cli
