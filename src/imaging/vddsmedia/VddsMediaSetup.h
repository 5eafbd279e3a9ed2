// The demo set-up of the simulated VDDS-media imaging program (run by
// `moxfremd init --demo`).
#pragma once
#include "support/Result.h"

namespace imaging {

// Writes C:\Programme\VddsSim\vddsmedia.exe (a script running the simulator
// with this root), its answer settings (kept when present) and the entries of
// VDDS_MMI.INI: programs "MOXSIM_ROENTGEN" (PatDatImport with "/p") and
// "DUERR_DBSWIN" in section "BVS", and the archive program "BVS_ARCHIV".
support::Status InstallVddsMediaSimulator();

}  // namespace imaging
