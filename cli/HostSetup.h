// Wires the host services that the CLI provides (console message boxes with
// answers from --answers, the dialog script driver, ...) into the library.
#pragma once
#include <memory>
#include <string>

#include "Command.h"

namespace host {
class IDialogDriver;
}

namespace cli {
void InstallHostForCli(const GlobalOptions& options);
// The dialog driver of --dialog FILE (cli/DialogScript.cpp); exits with a
// usage error naming the line when the script is bad.
std::shared_ptr<host::IDialogDriver> MakeCliDialogDriver(const std::string& scriptFile);
}
