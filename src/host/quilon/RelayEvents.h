// The relay's event thread (internal; RelayEvents.cpp).
#pragma once

namespace host::quilon {

// Whether the event thread runs: it does while completions are awaited or
// callbacks attached, and ends when neither is left.
bool EventThreadRuns();

}  // namespace host::quilon
