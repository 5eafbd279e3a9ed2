// mox-window-test ROOT CLASS TITLE DELAY-MS RELEASE-FILE
//
// Registers a top-level window of CLASS and TITLE in the window table of the
// workstation root ROOT after DELAY-MS milliseconds, then runs until
// RELEASE-FILE exists and ends without unregistering it, so that the table
// holds the window of an ended process. Exit code 0; 1 when the window could
// not be registered; 2 on a usage error; 3 when no release came within a
// minute (a test that forgot it must not leave the program behind).
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "compat/Services.h"
#include "compat/WindowTable.h"
#include "support/Number.h"

int main(int argc, char** argv) {
  using namespace std::chrono_literals;
  if (argc != 6) return 2;
  const auto delay = support::ParseInteger(argv[4], 0, 60000);
  if (!delay) return 2;
  compat::Services services;
  services.root = argv[1];
  compat::SetServices(services);
  std::this_thread::sleep_for(std::chrono::milliseconds(*delay));
  if (!compat::CreateTopLevelWindow(argv[2], argv[3])) return 1;
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (!std::filesystem::exists(argv[5])) {
    if (std::chrono::steady_clock::now() >= until) std::_Exit(3);
    std::this_thread::sleep_for(10ms);
  }
  std::_Exit(0);  // no clean-up of any kind: the window stays in the table
}
