// moxfremd call <Export> [ARG ...]: calls an exported function with text
// arguments and prints its result and out parameters, escaped as record text
// (see docs/architecture.md).
#include <iostream>

#include "Command.h"
#include "frame/CallTable.h"
#include "support/CodePage.h"

namespace {

int RunCall(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::cerr << "usage: moxfremd call <Export> [ARG ...]\nexports:\n";
    for (const auto* e : frame::AllExports()) std::cerr << "  " << e->name << " " << e->usage << "\n";
    return cli::kExitUsage;
  }
  const frame::ExportEntry* entry = frame::FindExport(args[0]);
  if (!entry) return cli::UsageError("call: unknown export '" + args[0] + "'");
  frame::CallArgs callArgs;
  for (size_t i = 1; i < args.size(); ++i) callArgs.push_back(support::Utf8ToAnsi(args[i]));
  if (callArgs.size() < entry->minArgs || callArgs.size() > entry->maxArgs)
    return cli::UsageError("call: usage: " + entry->name + " " + entry->usage);
  auto out = entry->adapter(callArgs);
  if (!out) {
    if (out.error().code == support::Errc::InvalidArgument)
      return cli::UsageError("call " + entry->name + ": " + out.error().message);
    return cli::Failure("call " + entry->name + ": " + out.error().message);
  }
  // Results and out values come from outside programs and files: escaped, so
  // that none of them can add a line of its own.
  std::cout << cli::LineField(out->result) << "\n";
  for (const auto& [name, value] : out->outs) std::cout << name << "=" << cli::LineField(value) << "\n";
  // A function's false is its failure: the exit code says so, as for every
  // other command that did not do what was asked.
  return out->result == "false" ? cli::kExitFailed : cli::kExitOk;
}

}  // namespace

MOX_CLI_COMMAND("call", "call <Export> [ARG ...]            call an exported function (exit 1 when it returns false)", RunCall);
