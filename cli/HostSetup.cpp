#include "HostSetup.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "host/HostServices.h"

namespace cli {

void InstallHostForCli(const GlobalOptions& options) {
  // Host seams (message boxes, dialog driver) are installed here as they arrive.
  std::vector<host::BoxAnswer> answers;
  std::string error;
  if (!host::ParseAnswers(options.answers, answers, error)) std::exit(UsageError("--answers: " + error));
  host::HostServices services = host::CurrentHost();
  services.boxes = std::make_shared<host::ConsoleMessageBoxes>(std::cerr, std::move(answers), isatty(STDERR_FILENO) == 1);
  services.dialogs = MakeCliDialogDriver(options.dialogScript);
  services.waitLimit = std::chrono::seconds(options.timeoutSeconds);
  host::SetHost(std::move(services));
}

}  // namespace cli
