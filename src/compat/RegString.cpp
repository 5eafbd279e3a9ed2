#include "compat/Registry.h"

namespace compat {

support::Status RegWriteString(HKEY root, const std::string& subKey, const std::string& name, const std::string& value) {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyEx(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr);
  if (rc == ERROR_SUCCESS) {
    rc = RegSetValueEx(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
  }
  if (rc != ERROR_SUCCESS)
    return support::MakeError(support::Errc::Io, "cannot store " + subKey + " " + name + ": error " + std::to_string(rc));
  return {};
}

}  // namespace compat
