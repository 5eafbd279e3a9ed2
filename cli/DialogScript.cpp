// The CLI's dialog driver: the actions of --dialog FILE, else none, so every
// dialog is confirmed (OnSaveAndExit). Driver errors go to stderr as one line.
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "HostSetup.h"
#include "host/dialog/DialogDriver.h"

namespace cli {

std::shared_ptr<host::IDialogDriver> MakeCliDialogDriver(const std::string& scriptFile) {
  std::vector<host::DialogAction> actions;
  if (!scriptFile.empty()) {
    std::ifstream in(scriptFile, std::ios::binary);
    if (!in) std::exit(UsageError("--dialog: cannot read " + scriptFile));
    std::ostringstream text;
    text << in.rdbuf();
    auto parsed = host::ParseDialogScript(text.str());
    if (!parsed) std::exit(UsageError("--dialog " + scriptFile + ": " + parsed.error().message));
    actions = std::move(*parsed);
  }
  auto driver = std::make_shared<host::CScriptedDialogDriver>(std::move(actions));
  driver->OnError([](const std::string& message) { std::cerr << "moxfremd: " << message << "\n"; });
  return driver;
}

}  // namespace cli
