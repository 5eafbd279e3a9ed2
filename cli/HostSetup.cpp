/*
 * Builds the CLI's host services from the global options and installs them: console message boxes
 * on stderr fed by the parsed --answers, the --dialog script driver, and the wait limit from the
 * timeout option.
 */
#include "HostSetup.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "compat/posix/SystemInfo.h"
#include "host/HostServices.h"

namespace cli {

void InstallHostForCli(const GlobalOptions& options) {
  // Host seams (message boxes, dialog driver) are installed here as they arrive.
  std::vector<host::BoxAnswer> answers;
  std::string error;
  // A bad --answers value ends the process with the usage exit.
  if (!host::ParseAnswers(options.answers, answers, error)) std::exit(UsageError("--answers: " + error));
  host::HostServices services = host::CurrentHost();
  services.boxes = std::make_shared<host::ConsoleMessageBoxes>(std::cerr, std::move(answers), compat::posix::StderrIsTerminal());
  services.dialogs = MakeCliDialogDriver(options.dialogScript);
  services.waitLimit = std::chrono::seconds(options.timeoutSeconds);
  host::SetHost(std::move(services));
}

}  // namespace cli
