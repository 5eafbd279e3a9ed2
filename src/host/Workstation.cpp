#include "host/Workstation.h"

#include <filesystem>

#include "compat/PathMap.h"
#include "compat/Profile.h"
#include "compat/posix/SystemInfo.h"
#include "host/MsgBox.h"
#include "support/Number.h"

namespace {
constexpr const char* kSection = "Workstation";
}

std::string GetMoxMachineParameter(const std::string& name, const std::string& defaultValue) {
  auto value = compat::profile::ReadValue(kWorkstationIni, kSection, name);
  return value ? *value : defaultValue;
}

std::int64_t GetMoxMachineNumber(const std::string& name, std::int64_t defaultValue, std::int64_t min,
                                 std::int64_t max) {
  auto value = compat::profile::ReadValue(kWorkstationIni, kSection, name);
  if (!value) return defaultValue;
  return support::ParseInteger(*value, min, max).value_or(defaultValue);
}

std::int64_t GetMoxMachineNumber(const MoxMachineNumber& setting) {
  return GetMoxMachineNumber(setting.name, setting.defaultValue, setting.min, setting.max);
}

std::string MoxMachineNumberProblem(const MoxMachineNumber& s) {
  auto value = compat::profile::ReadValue(kWorkstationIni, kSection, s.name);
  if (!value || support::ParseInteger(*value, s.min, s.max)) return {};
  return std::string(s.name) + "=" + *value + " is not a whole number from " + std::to_string(s.min) + " to " +
         std::to_string(s.max) + ", " + std::to_string(s.defaultValue) + " is used";
}

support::Status SetMoxMachineParameter(const std::string& name, const std::string& value) {
  // The settings file is the workstation's; its folder may not be there yet.
  std::error_code ec;
  std::filesystem::create_directories(compat::MapPath(kWorkstationIni).parent_path(), ec);
  return compat::profile::WriteString(kWorkstationIni, kSection, name, value);
}

std::string GetWorkstation() {
  std::string name = GetMoxMachineParameter("Name");
  if (!name.empty()) return name;
  name = compat::posix::HostName();
  if (auto dot = name.find('.'); dot != std::string::npos) name.resize(dot);
  for (char& c : name) c = compat::ToUpperAnsi(c);
  return name.empty() ? "MOX" : name;
}

std::string GetTerminalServer() {
  std::string server = GetMoxMachineParameter("TerminalServer");
  return server.empty() ? GetWorkstation() : server;
}

bool IsOnlineAllowed(int) { return GetMoxMachineParameter("OnlineAllowed", "1") != "0"; }
