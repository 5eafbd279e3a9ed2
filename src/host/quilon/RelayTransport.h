// The relay's HTTP exchange with the running platform client (internal).
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "host/quilon/QuilonWire.h"

namespace host::quilon {

// The running client's channel file (QuilonWire.h), from its folder.
std::optional<Channel> ReadChannel();

// Sends one command; the result code of the client, or one of the relay's
// transport codes (kMoxDPNotRunning, kMoxDPTimeout, kMoxDPBadAnswer, kMoxDPRefused).
long Exchange(const WireCommand& command, WireAnswer& answer);
// Waits up to `wait` for completions and callbacks of the client.
long FetchEvents(std::chrono::milliseconds wait, std::vector<WireEvent>& events);

}  // namespace host::quilon
