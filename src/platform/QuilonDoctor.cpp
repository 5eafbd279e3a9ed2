// `moxfremd doctor`: the platform client the registry names can be started.
#include <filesystem>
#include <vector>

#include "compat/Doctor.h"
#include "compat/PathMap.h"
#include "host/quilon/QuilonClient.h"

namespace platform {
namespace {

// Gives one finding: the registered client path is checked first, the default client folder only
// when no registration exists, and an OK finding when neither is there. A file-system error while
// testing the default path counts as not found.
std::vector<compat::DoctorFinding> CheckClient() {
  namespace q = host::quilon;
  const std::string registered = q::RegisteredClientPath();
  if (!registered.empty())
    return {compat::CheckNamedProgram(std::string("the registration ") + q::kClientKey, registered)};
  std::error_code ec;
  if (std::filesystem::exists(compat::MapPath(q::DefaultClientPath()), ec))
    return {compat::CheckNamedProgram("the platform client folder", q::DefaultClientPath())};
  return {compat::DoctorOk("no platform client installed: the platform functions stay off")};
}

const compat::DoctorCheckRegistrar g_client("platform", "client", CheckClient);

}  // namespace
}  // namespace platform
