/*
 * Reads one registry value into a malloc'd C string that the caller frees with std::free, and
 * wraps that for callers that want a std::string. Text, binary and multi-string values come back
 * as stored, with a NUL added. Expandable strings have their %NAME% references replaced from the
 * environment, a DWORD becomes its decimal text, and any other type or failure gives null.
 */
#include <cstdio>
#include <cstring>
#include <memory>

#include "frame/FremdProg.h"

namespace frame {

using namespace compat;

std::string ExpandEnvironmentStrings(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    // Only a '%' with a later '%' and a non-empty name between them counts as a reference; a lone
    // '%', or the first of "%%", is copied and the scan moves on one character.
    size_t end = text[i] == '%' ? text.find('%', i + 1) : std::string::npos;
    if (end == std::string::npos || end == i + 1) {
      out += text[i++];
      continue;
    }
    std::string name = text.substr(i + 1, end - i - 1);
    if (const char* v = std::getenv(name.c_str())) {
      out += v;
    } else {
      // An unset name stays as written: "%NOPE%\x" comes out unchanged, while "%TEMP%\x" with
      // TEMP=/tmp gives "/tmp\x".
      out += text.substr(i, end - i + 1);
    }
    i = end + 1;
  }
  return out;
}

char* ReadRegistryValue(HKEY root, const char* subkey, const char* valueName) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, subkey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return nullptr;
  // Start small and grow to the size the registry asks for; one spare byte
  // keeps a value stored without its NUL terminated.
  DWORD size = 16;
  DWORD type = 0;
  char* block = static_cast<char*>(std::malloc(size + 1));
  LONG rc;
  // On ERROR_MORE_DATA the call has set size to the bytes needed, so the next buffer fits; a
  // failed malloc ends the loop with block null.
  while (block && (rc = RegQueryValueEx(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(block), &size)) ==
                      ERROR_MORE_DATA) {
    std::free(block);
    block = static_cast<char*>(std::malloc(size + 1));
  }
  RegCloseKey(key);
  if (!block) return nullptr;
  if (rc != ERROR_SUCCESS) {
    std::free(block);
    return nullptr;
  }
  block[size] = '\0';
  switch (type) {
    case REG_SZ:
    case REG_BINARY:
    case REG_MULTI_SZ:
      return block;
    case REG_EXPAND_SZ: {
      std::string expanded = ExpandEnvironmentStrings(block);
      char* fresh = static_cast<char*>(std::malloc(expanded.size() + 1));
      if (!fresh) return block;  // expansion failed: the unexpanded value
      std::memcpy(fresh, expanded.c_str(), expanded.size() + 1);
      std::free(block);
      return fresh;
    }
    case REG_DWORD: {
      DWORD v = 0;
      if (size >= 4) std::memcpy(&v, block, 4);
      // "%u" needs up to 11 bytes; the block may be only 5 when it was grown.
      char* text = static_cast<char*>(std::realloc(block, 16));
      if (!text) {
        std::free(block);
        return nullptr;
      }
      std::snprintf(text, 16, "%u", v);
      return text;
    }
    default:
      std::free(block);
      return nullptr;
  }
}

}  // namespace frame

namespace frame {

bool ReadRegistryText(compat::HKEY root, const char* subkey, const char* valueName, std::string& value) {
  std::unique_ptr<char, decltype(&std::free)> block(ReadRegistryValue(root, subkey, valueName), &std::free);
  if (!block) return false;
  value = block.get();
  return true;
}

}  // namespace frame
