#include "HostSetup.h"

namespace cli {

void InstallHostForCli(const GlobalOptions& options) {
  // Host seams (message boxes, dialog driver) are installed here as they arrive.
  (void)options;
}

}  // namespace cli
