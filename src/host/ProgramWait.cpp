#include "host/ProgramWait.h"

#include "compat/Process.h"
#include "host/HostServices.h"

namespace host {

bool WaitForProgram(compat::IProcess& process) {
  const std::chrono::milliseconds limit = CurrentHost().waitLimit;
  return process.Wait(limit > limit.zero() ? limit : compat::kWaitInfinite);
}

}  // namespace host
