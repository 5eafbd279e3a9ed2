#include "SimCommands.h"

#include "LoopbackServer.h"

namespace quilonsim {
namespace {

std::map<std::string, Handler>& Handlers() {
  static std::map<std::string, Handler> handlers;
  return handlers;
}

}  // namespace

void AddHandler(const std::string& address, const std::string& command, Handler handler) {
  Handlers()[address + " " + command] = std::move(handler);
}

std::string Dispatch(Context& context, const WireCommand& command) {
  context.Log(command);
  Fault fault = context.FaultFor(command.command);
  if (fault.delayMs > 0) moxsim::SleepUnlessStopped(fault.delayMs);
  if (fault.garbage) return "{\"code\": 0, \"pairs\": [[\"statustype\"";
  WireAnswer answer;
  if (fault.code != 0) {
    answer.code = fault.code;
    return host::quilon::EncodeAnswer(answer);
  }
  auto it = Handlers().find(command.address + " " + command.command);
  if (it == Handlers().end()) {
    answer.code = 1;
    return host::quilon::EncodeAnswer(answer);
  }
  {
    std::lock_guard lock(context.state.Mutex());
    it->second(context, command, answer);
  }
  answer.pairs.insert(answer.pairs.end(), fault.keys.begin(), fault.keys.end());
  if (command.async) context.CompleteLater(command, fault);
  return host::quilon::EncodeAnswer(answer);
}

}  // namespace quilonsim
