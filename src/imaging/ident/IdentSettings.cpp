/*
 * Reads the VDDS iDENT settings from the HKLM registry key, with each value falling back to its
 * shipped default. Single values are stored back as REG_SZ. Reading goes through the frame's
 * registry helper; writing opens or creates the key with the compat registry calls.
 */
#include "imaging/ident/IdentSettings.h"

#include <cstdlib>
#include <memory>

#include "compat/LastError.h"
#include "frame/FremdProg.h"
#include "support/Number.h"

namespace imaging::ident {
namespace {

std::string Value(const char* name, const char* shipped) {
  std::unique_ptr<char, decltype(&std::free)> value(
      frame::ReadRegistryValue(compat::HKEY_LOCAL_MACHINE, kSettingsKey, name), &std::free);
  // The helper's string is released with std::free. A null or empty value yields the shipped text.
  return value && *value ? std::string(value.get()) : std::string(shipped);
}

}  // namespace

IdentSettings ReadIdentSettings() {
  IdentSettings s;
  s.url = Value("Url", kShippedUrl);
  s.nameSpace = Value("Namespace", kShippedNamespace);
  s.user = Value("User", kShippedUser);
  s.digestInput = Value("DigestInput", kShippedDigestInput);
  // A missing Timeout reads as an empty string. Any text ParseInteger does not accept within
  // 1..600, such as "0" or "900", keeps the 30-second default.
  if (auto seconds = support::ParseInteger(Value("Timeout", ""), 1, 600)) s.timeout = std::chrono::seconds(*seconds);
  return s;
}

support::Status WriteIdentSetting(const char* name, const std::string& value) {
  compat::HKEY key = nullptr;
  compat::LONG rc = compat::RegCreateKeyEx(compat::HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, compat::REG_OPTION_NON_VOLATILE,
                                   compat::KEY_WRITE, nullptr, &key, nullptr);
  // RegCloseKey is called only when the key was opened. rc then holds the result of whichever step
  // ran last.
  if (rc == compat::ERROR_SUCCESS) {
    rc = compat::RegSetValueEx(key, name, 0, compat::REG_SZ, reinterpret_cast<const compat::BYTE*>(value.c_str()),
                               static_cast<compat::DWORD>(value.size() + 1));
    compat::RegCloseKey(key);
  }
  if (rc != compat::ERROR_SUCCESS)
    return support::MakeError(support::Errc::Io,
                              std::string("cannot store VDDSiDENT ") + name + ": error " + std::to_string(rc));
  return {};
}

}  // namespace imaging::ident
