// Wires the host services that the CLI provides (console message boxes with
// answers from --answers, the dialog script driver, ...) into the library.
#pragma once
#include "Command.h"

namespace cli {
void InstallHostForCli(const GlobalOptions& options);
}
