// The Windows command-line splitter on arbitrary bytes: it must not crash, and
// writing the arguments it gives back as a command line (ArgvToCommandLine, by
// which shell "open" rebuilds its command) and splitting that again must give
// exactly the same arguments, the program included.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "compat/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto args = compat::CommandLineToArgv(text);
  if (args.empty()) return 0;
  std::string line = compat::ArgvToCommandLine(args);
  Check(!line.empty(), "a program read from a command line can be written again");
  Check(compat::CommandLineToArgv(line) == args, "the written line splits into the same arguments");
  return 0;
}
