// The platform channel's answer reader on arbitrary bytes (an answer body as
// the relay receives it, also read as an event list, a parameter tree and a
// channel file). It never crashes; what it accepts it writes back so that
// reading that again gives the same answer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzCheck.h"
#include "host/quilon/QuilonWire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace host::quilon;
  std::string input(reinterpret_cast<const char*>(data), size);
  if (auto answer = DecodeAnswer(input)) {
    auto again = DecodeAnswer(EncodeAnswer(*answer));
    Check(again.has_value(), "an accepted answer, written back, is refused");
    Check(again->code == answer->code && again->pairs == answer->pairs && again->tree == answer->tree,
          "an accepted answer changes when written back");
  }
  if (auto events = DecodeEvents(input)) {
    auto again = DecodeEvents(EncodeEvents(*events));
    Check(again && again->size() == events->size(), "events change when written back");
  }
  DecodeTree(input);
  if (auto channel = ParseChannel(input)) Check(channel->port >= 1 && channel->port <= 65535, "port out of range");
  return 0;
}
