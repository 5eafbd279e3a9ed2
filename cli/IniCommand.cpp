// moxfremd ini get|set|delete|sections|keys: the INI profile functions from
// the terminal. FILE follows the profile rules (a bare name lives in the
// Windows directory of the root); arguments are UTF-8 and become CP1252,
// output is UTF-8, lists one name per line.
#include <iostream>

#include "Command.h"
#include "compat/Profile.h"
#include "support/CodePage.h"

namespace {

using support::AnsiToUtf8;
using support::Utf8ToAnsi;

constexpr const char* kUsage =
    "ini get FILE SECTION KEY [DEFAULT] | set FILE SECTION KEY VALUE | delete FILE SECTION [KEY] | "
    "sections FILE | keys FILE SECTION";

int Done(const support::Status& st, const std::string& what) {
  if (!st) return cli::Failure("ini " + what + ": " + st.error().message);
  return cli::kExitOk;
}

void PrintList(const std::vector<std::string>& names) {
  for (const auto& n : names) std::cout << cli::LineField(n) << "\n";
}

int RunIni(const std::vector<std::string>& args) {
  if (args.empty()) return cli::UsageError(std::string("usage: ") + kUsage);
  const std::string& verb = args[0];
  std::vector<std::string> a;
  for (std::size_t i = 1; i < args.size(); ++i) a.push_back(Utf8ToAnsi(args[i]));
  auto wrongCount = [&](std::size_t min, std::size_t max) { return a.size() < min || a.size() > max; };
  if (!a.empty() && a[0].empty()) return cli::UsageError("ini " + verb + ": FILE must not be empty");
  // The readers answer an unusable file (too large, unreadable) as a missing one; here that is an error.
  bool reads = verb == "get" || verb == "sections" || verb == "keys";
  if (reads && !a.empty())
    if (auto st = compat::profile::CheckFile(a[0]); !st) return Done(st, verb);

  if (verb == "get") {
    if (wrongCount(3, 4)) return cli::UsageError("usage: ini get FILE SECTION KEY [DEFAULT]");
    std::cout << AnsiToUtf8(compat::profile::ReadString(a[0], a[1], a[2], a.size() > 3 ? a[3] : "")) << "\n";
    return cli::kExitOk;
  }
  if (verb == "set") {
    if (wrongCount(4, 4)) return cli::UsageError("usage: ini set FILE SECTION KEY VALUE");
    return Done(compat::profile::WriteString(a[0], a[1], a[2], a[3]), verb);
  }
  if (verb == "delete") {
    if (wrongCount(2, 3)) return cli::UsageError("usage: ini delete FILE SECTION [KEY]");
    return Done(a.size() == 3 ? compat::profile::DeleteKey(a[0], a[1], a[2]) : compat::profile::DeleteSection(a[0], a[1]),
                verb);
  }
  if (verb == "sections") {
    if (wrongCount(1, 1)) return cli::UsageError("usage: ini sections FILE");
    PrintList(compat::profile::SectionNames(a[0]));
    return cli::kExitOk;
  }
  if (verb == "keys") {
    if (wrongCount(2, 2)) return cli::UsageError("usage: ini keys FILE SECTION");
    PrintList(compat::profile::KeyNames(a[0], a[1]));
    return cli::kExitOk;
  }
  return cli::UsageError("ini: unknown sub-command '" + verb + "' (usage: " + kUsage + ")");
}

}  // namespace

MOX_CLI_COMMAND("ini", "ini get|set|delete|sections|keys FILE ...  read and edit INI files", RunIni,
                [] { return cli::UsageFormsOf("ini", kUsage); });
