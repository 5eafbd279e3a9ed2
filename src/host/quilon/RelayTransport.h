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
// transport codes (kMoxDPNotRunning, kMoxDPTimeout, kMoxDPBadAnswer,
// kMoxDPRefused: also an answer that does not prove the client, ChannelProof.h).
// The time-out is the relay's (RelayTimeout) unless given. `token`, when set,
// is given the token of the channel the command went to (empty when none).
long Exchange(const WireCommand& command, WireAnswer& answer);
long Exchange(const WireCommand& command, WireAnswer& answer, std::chrono::milliseconds timeout,
              std::string* token = nullptr);
// Waits up to `wait` for completions and callbacks of the client; `token` as above.
long FetchEvents(std::chrono::milliseconds wait, std::vector<WireEvent>& events, std::string* token = nullptr);

}  // namespace host::quilon
