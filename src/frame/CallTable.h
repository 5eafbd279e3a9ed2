// The table behind `moxfremd call <Export> [ARG ...]`: every exported function
// registers an adapter that takes text arguments (CP1252) and returns its
// result and out parameters as text. Each subsystem registers its own exports
// with MOX_REGISTER_EXPORT in a unit next to them.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/Result.h"

namespace frame {

struct CallOutput {
  // First output line: "true"/"false", a number, a text, or empty for void.
  std::string result;
  // One (name, value) per out parameter, in documented order; a list gives one
  // pair per element.
  std::vector<std::pair<std::string, std::string>> outs;
};

using CallArgs = std::vector<std::string>;
using CallAdapter = std::function<support::Result<CallOutput>(const CallArgs&)>;

struct ExportEntry {
  std::string name;   // exported name, e.g. "GetFremdProgPath"
  std::string usage;  // argument list for the help text, e.g. "INDEX"
  size_t minArgs = 0;
  size_t maxArgs = 0;
  CallAdapter adapter;
};

void RegisterExport(ExportEntry entry);
const ExportEntry* FindExport(const std::string& name);  // nullptr when unknown
std::vector<const ExportEntry*> AllExports();           // sorted by name

// Argument helpers for adapters; an invalid text is a usage error
// (Errc::InvalidArgument with a message naming the argument).
support::Result<bool> ArgBool(const std::string& text, const char* name);
support::Result<long long> ArgInt(const std::string& text, const char* name);
inline std::string BoolText(bool b) { return b ? "true" : "false"; }

struct ExportRegistrar {
  explicit ExportRegistrar(ExportEntry entry) { RegisterExport(std::move(entry)); }
};

}  // namespace frame

#define MOX_CALL_CONCAT2(a, b) a##b
#define MOX_CALL_CONCAT(a, b) MOX_CALL_CONCAT2(a, b)
// MOX_REGISTER_EXPORT(name, usage, minArgs, maxArgs, adapter)
#define MOX_REGISTER_EXPORT(...) \
  static const ::frame::ExportRegistrar MOX_CALL_CONCAT(g_moxExport_, __LINE__)(::frame::ExportEntry{__VA_ARGS__})
