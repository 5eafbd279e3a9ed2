// The boundary of an exported function: an exception that would otherwise
// cross into the caller ends the export with its failure value, traced under
// `category` and the export's name. One handler, two ways to use it:
//
//   bool Pat2Kodak(const char* patientNumber) try {
//     ...
//   } MOX_EXPORT_CATCH("imaging", false)
//
// (a function-try-block; the export's name is taken from the function, a void
// export leaves the value out), or around a body:
//
//   return host::GuardedExport("patientcall", "MoxShowMeditecPlayerConfig", false, [&] { ... });
#pragma once
#include <exception>
#include <utility>

#include "host/Trace.h"

namespace host {

// Traces the failure; returns `fallback`.
template <typename T>
T ExportFailed(const char* category, const char* method, const char* what, T fallback) {
  MOX_TRACE(1, category, "%s: %s", method, what);
  return fallback;
}
inline void ExportFailed(const char* category, const char* method, const char* what) {
  MOX_TRACE(1, category, "%s: %s", method, what);
}

template <typename T, typename Fn>
T GuardedExport(const char* category, const char* method, T fallback, Fn&& run) {
  try {
    return run();
  } catch (const std::exception& e) {
    return ExportFailed(category, method, e.what(), std::move(fallback));
  } catch (...) {
    return ExportFailed(category, method, "unknown exception", std::move(fallback));
  }
}

}  // namespace host

#define MOX_EXPORT_CATCH(category, ...)                                                \
  catch (const std::exception& e) {                                                   \
    return ::host::ExportFailed(category, __func__, e.what() __VA_OPT__(, ) __VA_ARGS__); \
  }                                                                                   \
  catch (...) {                                                                       \
    return ::host::ExportFailed(category, __func__, "unknown exception" __VA_OPT__(, ) __VA_ARGS__); \
  }
