// moxfremd sidexis read MAILBOX: the records of a SIDEXIS mailbox file.
#include <iostream>

#include "Command.h"
#include "compat/PathMap.h"
#include "compat/posix/AtomicFile.h"
#include "imaging/vendors/SidexisMailbox.h"
#include "support/CodePage.h"

namespace {

constexpr const char* kUsage = "usage: sidexis read MAILBOX";
// A mailbox holds a few records per hand-off; anything near this is no mailbox.
constexpr std::uintmax_t kMaxMailbox = 64u << 20;

// A field as UTF-8 on one column, escaped as record text (a TAB as "\t").
std::string Column(const std::string& oem) { return cli::LineField(support::OemToAnsi(oem)); }

int RunSidexis(const std::vector<std::string>& args) {
  if (args.size() != 2 || args[0] != "read") return cli::UsageError(kUsage);
  auto bytes = compat::posix::ReadWholeFile(compat::MapPath(support::Utf8ToAnsi(args[1])), kMaxMailbox);
  if (!bytes) return cli::Failure("sidexis read: " + args[1] + ": " + bytes.error().message);
  auto records = imaging::vendors::ReadMailbox(*bytes);
  if (!records) return cli::Failure("sidexis read: " + args[1] + ": " + records.error().message);
  for (const auto& fields : *records) {
    for (size_t i = 0; i < fields.size(); ++i) std::cout << (i ? "\t" : "") << Column(fields[i]);
    std::cout << "\n";
  }
  return cli::kExitOk;
}

}  // namespace

MOX_CLI_COMMAND("sidexis", "sidexis read MAILBOX", RunSidexis);
