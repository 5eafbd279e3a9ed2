// mox-toolbook: a simulated ToolBook program (ddmintro.exe, ov-light.exe).
// Appends its arguments and the size of each plan file it is given (files in
// the current folder) to ./toolbook.log, opens a window of class "TBKMain",
// keeps it TOOLBOOK_RUN_MS milliseconds (default 1500) and ends.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "compat/WindowTable.h"

int main(int argc, char** argv) {
  {
    std::ofstream log("toolbook.log", std::ios::app | std::ios::binary);
    for (int i = 1; i < argc; ++i) {
      std::ifstream file(argv[i], std::ios::binary | std::ios::ate);
      log << (i > 1 ? " " : "") << argv[i];
      if (file) log << "(" << static_cast<long long>(file.tellg()) << ")";
    }
    log << "\n";
  }
  auto window = compat::CreateTopLevelWindow("TBKMain", "ToolBook");
  const char* ms = std::getenv("TOOLBOOK_RUN_MS");
  std::this_thread::sleep_for(std::chrono::milliseconds(ms ? std::atol(ms) : 1500));
  if (window) compat::DestroyTopLevelWindow(*window);
  return window ? 0 : 1;
}
