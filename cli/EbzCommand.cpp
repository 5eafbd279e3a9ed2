// moxfremd ebz <sub-command>: plan applications. This unit holds the
// dispatcher and the read-only sub-commands history, status and version;
// further sub-commands register themselves (EbzCommand.h).
#include "EbzCommand.h"

#include <iostream>
#include <map>

#include "host/records/KtDatabase.h"
#include "moxfremd/EplanAntrag.h"
#include "support/CodePage.h"

namespace cli::ebz {
namespace {

// A function-local static, so registrars in other files can add entries during static
// initialization whatever the file order. The map sorts by name, so listings come out
// alphabetically.
std::map<std::string, SubCommand>& SubCommands() {
  static std::map<std::string, SubCommand> table;
  return table;
}

// The plan's numbers as stored, so that "1234 1" finds "      1234"/"  1";
// the same look-up as the library's history writers.
std::pair<std::string, std::string> StoredPlanKey(const std::string& patArg, const std::string& planArg) {
  return CEplanAntrag::GetPlanKey(support::Utf8ToAnsi(patArg), support::Utf8ToAnsi(planArg));
}

// The database is closed before printing. Each status line is written as fields 1 to kFieldCount,
// separated by tabs and passed through LineField.
int RunHistory(const std::vector<std::string>& args) {
  if (args.size() != 2) return UsageError("ebz history: usage: moxfremd ebz history PATNR PLANNR");
  if (!OpenPracticeDatabase("ebz history")) return kExitFailed;
  auto [pat, plan] = StoredPlanKey(args[0], args[1]);
  std::vector<CEBZStatusline> lines;
  CEplanAntrag::DoReadEBZ(pat, plan, lines);
  host::ClosePracticeDatabase();
  for (const auto& line : lines) {
    for (int f = 1; f <= CEBZStatusline::kFieldCount; ++f)
      std::cout << (f > 1 ? "\t" : "") << LineField(line.Field(f));
    std::cout << '\n';
  }
  return kExitOk;
}

int RunStatus(const std::vector<std::string>& args) {
  if (args.size() != 3) return UsageError("ebz status: usage: moxfremd ebz status PATNR PLANNR ANTRAG");
  if (!OpenPracticeDatabase("ebz status")) return kExitFailed;
  auto [pat, plan] = StoredPlanKey(args[0], args[1]);
  std::string text;
  const int status = CEplanAntrag::GetAntragsStatus(pat, plan, support::Utf8ToAnsi(args[2]), text);
  host::ClosePracticeDatabase();
  // The status number and text are printed and the exit is OK whatever the status is.
  std::cout << status << '\t' << LineField(text) << '\n';
  return kExitOk;
}

// Needs no database; the version depends only on the date, which --now can set.
int RunVersion(const std::vector<std::string>& args) {
  if (!args.empty()) return UsageError("ebz version: usage: moxfremd [--now YYYYMMDD] ebz version");
  std::cout << CEplanAntrag::GetCurrentLogicVersion() << '\n';
  return kExitOk;
}

// A missing or unknown sub-command lists every registered synopsis on stderr and exits with the
// usage code. Otherwise the sub-command gets the words after its name, so "ebz history 1234 1"
// runs RunHistory with "1234" and "1".
int Run(const std::vector<std::string>& args) {
  auto& table = SubCommands();
  auto it = args.empty() ? table.end() : table.find(args[0]);
  if (it == table.end()) {
    std::cerr << "moxfremd ebz: sub-commands:\n";
    for (const auto& [name, entry] : table) std::cerr << "  ebz " << entry.synopsis << '\n';
    return kExitUsage;
  }
  return it->second.run(std::vector<std::string>(args.begin() + 1, args.end()));
}

}  // namespace

// The name is copied before entry is moved into the map; registering the same name again replaces
// the earlier entry.
void RegisterSubCommand(SubCommand entry) {
  std::string name = entry.name;
  SubCommands()[name] = std::move(entry);
}


}  // namespace cli::ebz

MOX_EBZ_SUBCOMMAND("history", "history PATNR PLANNR        the plan's status lines, fifteen fields a line (tabs)",
                   cli::ebz::RunHistory);
MOX_EBZ_SUBCOMMAND("status", "status PATNR PLANNR ANTRAG  the application's status: number TAB text",
                   cli::ebz::RunStatus);
MOX_EBZ_SUBCOMMAND("version", "version                     the logical EBZ version valid today (--now)",
                   cli::ebz::RunVersion);
MOX_CLI_COMMAND("ebz", "ebz history|status|version|...    plan applications (EBZ)", cli::ebz::Run, [] {
  std::string forms;
  // Help forms are the first part of each synopsis, in name order.
  for (const auto& [name, entry] : cli::ebz::SubCommands()) forms += "ebz " + cli::SplitSynopsis(entry.synopsis).first + "\n";
  return forms;
});
