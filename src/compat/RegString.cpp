#include "compat/Registry.h"

namespace compat {

support::Status RegWriteString(HKEY root, const std::string& subKey, const std::string& name, const std::string& value) {
  LONG rc = RegSetString(root, subKey.c_str(), name.c_str(), value);
  if (rc != ERROR_SUCCESS)
    return support::MakeError(support::Errc::Io, "cannot store " + subKey + " " + name + ": error " + std::to_string(rc));
  return {};
}

}  // namespace compat
