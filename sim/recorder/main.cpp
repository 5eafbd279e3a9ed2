// mox-recorder: appends its arguments (argv[1..], TAB-separated, one line) to
// the file named by MOXREC_LOG (default ./mox-recorder.log), then sleeps
// MOXREC_SLEEP_MS milliseconds and exits with MOXREC_EXIT (default 0).
// Used as the "other program" by tests of everything that starts programs.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

int main(int argc, char** argv) {
  const char* log = std::getenv("MOXREC_LOG");
  {
    std::ofstream out(log && *log ? log : "mox-recorder.log", std::ios::app | std::ios::binary);
    for (int i = 1; i < argc; ++i) {
      if (i > 1) out << '\t';
      out << argv[i];
    }
    out << '\n';
  }
  if (const char* ms = std::getenv("MOXREC_SLEEP_MS"))
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(ms)));
  const char* code = std::getenv("MOXREC_EXIT");
  return code ? std::atoi(code) : 0;
}
