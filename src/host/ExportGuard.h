// The boundary of an exported function: its body runs here, and an exception
// that would otherwise cross into the caller ends it with `fallback`, traced
// under `category` and the export's name.
#pragma once
#include <exception>

#include "host/Trace.h"

namespace host {

template <typename T, typename Fn>
T GuardedExport(const char* category, const char* method, T fallback, Fn&& run) {
  try {
    return run();
  } catch (const std::exception& e) {
    MOX_TRACE(1, category, "%s: %s", method, e.what());
    return fallback;
  }
}

}  // namespace host
