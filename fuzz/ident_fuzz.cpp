// The iDENT answer reader on arbitrary bytes: the first line is the method
// name, the rest the answer. It never crashes; it either delivers a result
// (and gives no message) or gives a message and leaves the result alone.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzCheck.h"
#include "imaging/ident/IdentAnswer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  auto newline = input.find('\n');
  std::string method = newline == std::string::npos ? "Abfrage" : input.substr(0, newline);
  std::string answer = newline == std::string::npos ? input : input.substr(newline + 1);
  const std::string marker = "\x01unchanged";
  std::string result = marker;
  std::string message = imaging::ident::ReadIdentAnswer(method, answer, result);
  if (message.empty()) {
    Check(result.find('\0') == std::string::npos, "result text holds a NUL");
    Check(result.size() < answer.size() || result.empty(), "result longer than the answer");
  } else {
    Check(result == marker, "result changed on failure");
  }
  return 0;
}
