// Sub-commands of `moxfremd ebz`. Each lives in its own file and registers
// itself with MOX_EBZ_SUBCOMMAND, so a new one needs no edit here or in
// cli/EbzCommand.cpp.
#pragma once
#include <string>
#include <vector>

#include "Command.h"

namespace cli::ebz {

struct SubCommand {
  std::string name;
  std::string synopsis;  // one line for `moxfremd ebz` without arguments
  CommandFn run;         // gets the words after the sub-command word
};

void RegisterSubCommand(SubCommand entry);

struct SubCommandRegistrar {
  explicit SubCommandRegistrar(SubCommand entry) { RegisterSubCommand(std::move(entry)); }
};

}  // namespace cli::ebz

// MOX_EBZ_SUBCOMMAND("name", "synopsis", function)
#define MOX_EBZ_SUBCOMMAND(...) \
  static const ::cli::ebz::SubCommandRegistrar MOX_CLI_CONCAT(g_moxEbzCommand_, __LINE__)(::cli::ebz::SubCommand{__VA_ARGS__})
