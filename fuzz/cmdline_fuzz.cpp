// The Windows command-line splitter on arbitrary bytes: it must not crash, and
// quoting any argument list and splitting it again must give the list back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "compat/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto args = compat::CommandLineToArgv(text);
  std::string line = "prog";
  for (size_t i = 1; i < args.size(); ++i) line += " " + compat::QuoteArgument(args[i]);
  auto again = compat::CommandLineToArgv(line);
  if (args.size() > 1 && (again.size() != args.size() || !std::equal(args.begin() + 1, args.end(), again.begin() + 1)))
    std::abort();
  return 0;
}
