/*
 * Returns the listed kind that matches value letter for letter, ignoring case through
 * std::tolower, spelled as listed; otherwise value unchanged.
 */
#include <cctype>

#include "Command.h"

namespace cli {

std::string KindWord(const std::string& value, std::initializer_list<const char*> kinds) {
  for (const char* kind : kinds) {
    const std::string k = kind;
    if (k.size() != value.size()) continue;
    bool same = true;
    for (size_t i = 0; same && i < k.size(); ++i)
      same = std::tolower(static_cast<unsigned char>(value[i])) == std::tolower(static_cast<unsigned char>(k[i]));
    if (same) return k;
  }
  return value;
}

}  // namespace cli
