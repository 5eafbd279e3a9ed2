// Pieces of `moxfremd platform` shared by the files of its subcommands.
#pragma once
#include <optional>
#include <string>
#include <vector>

class CMoxQuilon;
struct SQuilonError;

namespace cli::platform {

// The connector on the current practice (opens the practice database);
// false after printing why not.
bool Connector(CMoxQuilon& quilon, const char* command);
// 0 for an OK record, else its text on stderr and 1.
int Report(const SQuilonError& error);

// The institution's subcommands (PlatformInstitutionCommands.cpp): the exit
// code, or nothing when args[0] names none of them.
std::optional<int> RunInstitutionCommand(const std::vector<std::string>& args);
extern const char* const kInstitutionUsage;

}  // namespace cli::platform
