/*
 * Reads and writes single string-valued settings through the registry layer, turning status codes
 * into support::Status for writes and returning an empty string on reads whenever the key or value
 * is missing or has an unsuitable type, which callers cannot tell apart from a stored empty
 * string.
 */
#include "compat/Registry.h"

#include <cstring>

#include "compat/PathMap.h"

namespace compat {

support::Status RegWriteString(HKEY root, const std::string& subKey, const std::string& name, const std::string& value) {
  LONG rc = RegSetString(root, subKey.c_str(), name.c_str(), value);
  if (rc != ERROR_SUCCESS)
    return support::MakeError(support::Errc::Io, "cannot store " + subKey + " " + name + ": error " + std::to_string(rc));
  return {};
}

std::string RegReadText(HKEY root, const std::string& subKey, const std::string& name) {
  auto key = RegReadKey(root, subKey);
  if (!key) return {};
  for (const auto& value : key->values) {
    // Names match without regard to case. A value of another type is skipped, so it reads the same
    // as a missing value.
    if (!NamesEqualNoCase(value.name, name) || (value.type != REG_SZ && value.type != REG_EXPAND_SZ)) continue;
    std::string text = value.data;
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
  }
  return {};
}

std::string RegReadSetting(HKEY root, const std::string& subKey, const std::string& name) {
  auto key = RegReadKey(root, subKey);
  if (!key) return {};
  for (const auto& value : key->values) {
    if (!NamesEqualNoCase(value.name, name)) continue;
    // A DWORD is read from its first four bytes in host byte order and given back as decimal text,
    // so stored 0000012c reads as "300". Shorter data falls through to the type check and yields
    // "".
    if (value.type == REG_DWORD && value.data.size() >= 4) {
      DWORD number = 0;
      std::memcpy(&number, value.data.data(), 4);
      return std::to_string(number);
    }
    if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) return {};
    std::string text = value.data;
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
  }
  return {};
}

}  // namespace compat
