// `moxfremd doctor`: every imaging program VDDS_MMI.INI lists has a program
// the hand-off can start.
#include <vector>

#include "compat/Doctor.h"
#include "imaging/vddsmedia/VddsMmi.h"

namespace imaging {
namespace {

std::vector<compat::DoctorFinding> CheckPrograms() {
  const auto keys = RegisteredVddsPrograms();
  if (keys.empty()) return {compat::DoctorOk("VDDS_MMI.INI lists no imaging program")};
  std::vector<compat::DoctorFinding> out;
  for (const auto& key : keys)
    out.push_back(compat::CheckNamedProgram("VDDS_MMI.INI [" + key + "] PatDatImport", ReadPatDatImport(key).executable));
  return out;
}

const compat::DoctorCheckRegistrar g_programs("vddsmedia", "programs", CheckPrograms);

}  // namespace
}  // namespace imaging
