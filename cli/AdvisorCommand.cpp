// moxfremd advisor export PATNR FILE [--befund CODES] / advisor import FILE:
// the patient-advisor transfer file written for a patient, and an answer
// file read back (the imported members as name=value lines).
#include <iostream>

#include "Command.h"
#include "advisor/PatTransferLines.h"
#include "host/KtFiles.h"
#include "moxfremd/PatTransfer.h"
#include "support/CodePage.h"

namespace {

constexpr const char* kUsage = "usage: advisor export PATNR FILE [--befund 32-CODES] | advisor import FILE";

int Export(const std::vector<std::string>& args) {
  // Export takes exactly PATNR FILE, or those two followed by "--befund CODES"; any other word
  // count, or a fourth word other than --befund, is a usage error.
  if (args.size() != 3 && !(args.size() == 5 && args[3] == "--befund")) return cli::UsageError(kUsage);
  const std::string befund = args.size() == 5 ? support::Utf8ToAnsi(args[4]) : std::string();
  // The limit is checked after the conversion to CP1252, so it counts code-page characters, not
  // UTF-8 bytes.
  if (befund.size() > 32) return cli::UsageError("advisor export: --befund takes at most 32 tooth codes");
  if (!cli::OpenPracticeDatabase("advisor export")) return cli::kExitFailed;
  CPatTransfer transfer;
  // The patient is loaded before the findings are filled and before the file is written.
  if (!transfer.FillPat(support::Utf8ToAnsi(args[1])))
    return cli::Failure("advisor export: no patient " + args[1]);
  // FillBefund is called only when --befund gave codes, so a plain export writes the patient
  // alone.
  if (!befund.empty()) transfer.FillBefund(befund);
  if (!transfer.Export(support::Utf8ToAnsi(args[2])))
    return cli::Failure("advisor export: cannot write " + args[2] + " (see the trace file)");
  return cli::kExitOk;
}

int Import(const std::vector<std::string>& args) {
  if (args.size() != 2) return cli::UsageError(kUsage);
  const std::string file = support::Utf8ToAnsi(args[1]);
  if (!FileExists(file)) return cli::Failure("advisor import: no file " + args[1]);
  CPatTransfer transfer;
  if (!transfer.Import(file))
    return cli::Failure("advisor import: " + args[1] + " is not a patient-advisor answer file");
  // Each imported member is printed as name=value, with the value escaped by LineField so that it
  // cannot start a line of its own.
  for (const auto& [name, value] : advisor::TransferLines(transfer))
    std::cout << name << "=" << cli::LineField(value) << "\n";
  return cli::kExitOk;
}

int RunAdvisor(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "export") return Export(args);
  if (!args.empty() && args[0] == "import") return Import(args);
  return cli::UsageError(kUsage);
}

}  // namespace

MOX_CLI_COMMAND("advisor", "advisor export PATNR FILE [--befund 32-CODES] | advisor import FILE", RunAdvisor);
