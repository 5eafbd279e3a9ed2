// The REGEDIT4 reader on arbitrary bytes: it must not crash, and a file it
// accepts, stored in a hive and written out again, must read back with the
// same keys and values (the hive files are this format).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzCheck.h"
#include "compat/RegFile.h"

namespace {

// The path below the root name ("HKEY_LOCAL_MACHINE\A\B" -> "A\B").
std::string BelowRoot(const std::string& key) {
  const auto slash = key.find('\\');
  return slash == std::string::npos ? std::string() : key.substr(slash + 1);
}

void Store(compat::RegHive& hive, const std::vector<compat::RegFileSection>& sections) {
  for (const auto& s : sections) {
    if (s.remove) {
      hive.Remove(BelowRoot(s.key), true);
      continue;
    }
    compat::RegKey* key = hive.Create(BelowRoot(s.key));
    if (!key) continue;  // the root itself, or a path Create refuses
    for (const auto& e : s.entries) {
      if (e.remove) key->RemoveValue(e.value.name);
      else key->SetValue(e.value.name, e.value.type, e.value.data);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = compat::ParseRegText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed.ok()) return 0;
  compat::RegHive hive;
  Store(hive, *parsed);
  const std::string text = compat::FormatRegText(hive.Subtree(""), "HKEY_LOCAL_MACHINE");
  auto again = compat::ParseRegText(text);
  Check(again.ok(), "a written hive reads back");
  compat::RegHive copy;
  Store(copy, *again);
  Check(compat::FormatRegText(copy.Subtree(""), "HKEY_LOCAL_MACHINE") == text, "the hive round-trips");
  return 0;
}
