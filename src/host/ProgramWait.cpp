#include "host/ProgramWait.h"

#include <algorithm>
#include <chrono>

#include "compat/Process.h"
#include "compat/Window.h"
#include "host/HostServices.h"

namespace host {

bool WaitForProgram(compat::IProcess& process) {
  const std::chrono::milliseconds limit = CurrentHost().waitLimit;
  return process.Wait(limit > limit.zero() ? limit : compat::kWaitInfinite);
}

bool WaitForProgram(compat::IProcess& process, compat::HWND owner) {
  if (!owner) return WaitForProgram(process);
  using Clock = std::chrono::steady_clock;
  const std::chrono::milliseconds limit = CurrentHost().waitLimit;
  const Clock::time_point end = limit > limit.zero() ? Clock::now() + limit : Clock::time_point::max();
  constexpr std::chrono::milliseconds kSlice{500};
  for (;;) {
    if (process.Wait(std::chrono::milliseconds(0))) return true;
    const Clock::time_point now = Clock::now();
    if (now >= end) return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now);
    compat::PumpMessages(end == Clock::time_point::max() ? kSlice : std::min(kSlice, left));
  }
}

}  // namespace host
