/*
 * Keeps the handler registry, keyed by "address command", and answers one wire command. It logs
 * the command and looks up its fault, then either returns what the fault dictates or runs the
 * handler in a transaction under the state mutex. Finally it appends the fault's extra keys and
 * schedules a later completion for async commands.
 */
#include "SimCommands.h"

#include "LoopbackServer.h"

namespace quilonsim {
namespace {

std::map<std::string, Handler>& Handlers() {
  // A function-local static, so registrars in other units, running during static initialisation,
  // find the map already built.
  static std::map<std::string, Handler> handlers;
  return handlers;
}

}  // namespace

void AddHandler(const std::string& address, const std::string& command, Handler handler) {
  // Registering the same address and command again replaces the earlier handler.
  Handlers()[address + " " + command] = std::move(handler);
}

std::string Dispatch(Context& context, const WireCommand& command) {
  context.Log(command);
  Fault fault = context.FaultFor(command.command);
  if (fault.delayMs > 0) moxsim::SleepUnlessStopped(fault.delayMs);
  // Returns JSON cut off mid-array; no handler, extra keys or async completion follow.
  if (fault.garbage) return "{\"code\": 0, \"pairs\": [[\"statustype\"";
  WireAnswer answer;
  if (fault.code != 0) {
    answer.code = fault.code;
    return host::quilon::EncodeAnswer(answer);
  }
  auto it = Handlers().find(command.address + " " + command.command);
  // Fault pairs or a fault tree replace the handler's answer, and the handler is not run.
  if (fault.pairs || fault.tree) {
    answer.pairs = fault.pairs.value_or(CCustomParamList{});
    answer.tree = fault.tree.value_or(CComplexCustomParamList{});
  } else if (it == Handlers().end()) {
    answer.code = 1;
    return host::quilon::EncodeAnswer(answer);
  } else {
    std::lock_guard lock(context.state.Mutex());
    context.state.Exec("BEGIN IMMEDIATE");  // a command's changes land whole
    it->second(context, command, answer);
    context.state.Exec("COMMIT");
  }
  for (const auto& [name, value] : fault.keys) {
    if (command.answer == host::quilon::AnswerShape::Tree) answer.tree.emplace_back(name, value);
    else answer.pairs.emplace_back(name, value);
  }
  if (command.async) context.CompleteLater(command, fault);
  return host::quilon::EncodeAnswer(answer);
}

}  // namespace quilonsim
