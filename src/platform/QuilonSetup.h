// The simulated platform client of `moxfremd init --demo` (step 600).
#pragma once
#include "support/Result.h"

namespace platform {

// Installs C:\Programme\Quilon\Quilon.exe (runs mox-quilon on that folder)
// and registers it under SOFTWARE\Quilon AG\Quilon Client. Nothing without a
// built simulator.
support::Status InstallQuilonClient();

}  // namespace platform
