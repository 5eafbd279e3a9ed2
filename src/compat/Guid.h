// GUIDs: CoCreateGuid (random, version 4 as Windows makes them) and the
// registry text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper case).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace compat {

struct GUID {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0;
  std::uint16_t Data3 = 0;
  std::uint8_t Data4[8] = {};
  friend bool operator==(const GUID&, const GUID&) = default;
};

// Fills *guid with a fresh random GUID. 0 (S_OK); E_INVALIDARG for null.
std::int32_t CoCreateGuid(GUID* guid);

// Writes the 38-character text and its terminating NUL into buf; returns 39,
// or 0 when cchMax is smaller than that (as StringFromGUID2 does).
int StringFromGUID2(const GUID& guid, char* buf, int cchMax);
// The 38-character text.
std::string GuidToString(const GUID& guid);
// Parses the text form (braces required, hex digits of either case).
std::optional<GUID> GuidFromString(std::string_view text);

}  // namespace compat
