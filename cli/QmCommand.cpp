// moxfremd qm export-staff: writes the staff list for the web-based
// quality-management program and prints the file's path (exit 1 when it was
// not written; the reason is the message box on stderr).
#include <iostream>

#include "Command.h"
#include "moxfremd/QuaMa.h"
#include "qm/diaQuaMaWahl.h"
#include "support/CodePage.h"

namespace cli {
namespace {

constexpr const char* kUsage = "qm: usage: moxfremd qm export-staff";

int Run(const std::vector<std::string>& args) {
  if (args.size() != 1 || args[0] != "export-staff") return UsageError(kUsage);
  if (!OpenPracticeDatabase("qm")) return kExitFailed;
  if (!MoxQMExportPersonal()) return kExitFailed;
  std::cout << support::AnsiToUtf8(CdiaQuaMaWahl::GetQMVardaInstallPath() + "qmvarda\\exchange\\empexch.csv") << "\n";
  return kExitOk;
}

}  // namespace
}  // namespace cli

MOX_CLI_COMMAND("qm", "qm export-staff", cli::Run);
