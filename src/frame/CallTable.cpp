/*
 * Keeps the export registry in a map that is built on first use, so static registrars in other
 * units can register whatever their start-up order. std::map keeps the exports sorted by name,
 * which AllExports relies on. ArgBool and ArgInt parse adapter arguments strictly and return usage
 * errors naming the argument.
 */
#include "frame/CallTable.h"

#include <algorithm>
#include <map>

namespace frame {
namespace {

// A function-local static is built on its first call, so it exists before any registrar uses it.
std::map<std::string, ExportEntry>& Table() {
  static std::map<std::string, ExportEntry> table;
  return table;
}

}  // namespace

void RegisterExport(ExportEntry entry) {
  // The name is copied before the entry is moved away; a second registration under the same name
  // replaces the first.
  std::string name = entry.name;
  Table()[name] = std::move(entry);
}

const ExportEntry* FindExport(const std::string& name) {
  auto it = Table().find(name);
  // Map nodes do not move when others are inserted, so the pointer stays valid across later
  // registrations.
  return it == Table().end() ? nullptr : &it->second;
}

std::vector<const ExportEntry*> AllExports() {
  std::vector<const ExportEntry*> out;
  for (const auto& [name, e] : Table()) out.push_back(&e);
  return out;
}

support::Result<bool> ArgBool(const std::string& t, const char* name) {
  // Only these exact spellings are accepted: "True" or "yes" is an error.
  if (t == "1" || t == "true" || t == "TRUE") return true;
  if (t == "0" || t == "false" || t == "FALSE") return false;
  return support::MakeError(support::Errc::InvalidArgument,
                            std::string(name) + ": expected 0/1 or false/true, got '" + t + "'");
}

support::Result<long long> ArgInt(const std::string& t, const char* name) {
  size_t i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) neg = t[i++] == '-';
  if (i == t.size()) return support::MakeError(support::Errc::InvalidArgument, std::string(name) + ": expected a number, got '" + t + "'");
  long long v = 0;
  for (; i < t.size(); ++i) {
    // v is checked against 1e17 before each digit, so v*10+9 stays within long long.
    // "1000000000000000000" is accepted, and one more zero is rejected.
    if (t[i] < '0' || t[i] > '9' || v > 100000000000000000LL)
      return support::MakeError(support::Errc::InvalidArgument, std::string(name) + ": expected a number, got '" + t + "'");
    v = v * 10 + (t[i] - '0');
  }
  // "-42" gives neg true and v 42, then -42; "-" or "" alone has no digits and was refused above.
  return neg ? -v : v;
}

}  // namespace frame
