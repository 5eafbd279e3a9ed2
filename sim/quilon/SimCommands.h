// The commands the simulated client answers, by address and command name.
// A handler fills the answer (pairs or tree); the dispatcher adds faults.
#pragma once
#include <functional>
#include <map>
#include <string>

#include "SimSupport.h"

namespace quilonsim {

using Handler = std::function<void(Context&, const WireCommand&, WireAnswer&)>;

// Registers handlers from the units that hold them (static registrars).
void AddHandler(const std::string& address, const std::string& command, Handler handler);
struct HandlerRegistrar {
  HandlerRegistrar(const std::string& address, const std::string& command, Handler handler) {
    AddHandler(address, command, std::move(handler));
  }
};

// Answers one command: logs it, applies its fault, calls its handler (an
// unknown command is code 1). Returns the HTTP body to send.
std::string Dispatch(Context& context, const WireCommand& command);

}  // namespace quilonsim
