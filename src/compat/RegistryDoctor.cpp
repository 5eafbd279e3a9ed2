// `moxfremd doctor`: both registry hives of the root read.
#include <vector>

#include "compat/Doctor.h"
#include "compat/Registry.h"

namespace compat {
namespace {

// One finding per hive, HKEY_LOCAL_MACHINE first: a failing RegHiveStatus becomes a failure
// carrying its message, which names the file and bad line, plus a repair hint; a readable hive
// becomes an ok finding.
std::vector<DoctorFinding> CheckHives() {
  std::vector<DoctorFinding> out;
  for (auto [hive, file] : {std::pair{HKEY_LOCAL_MACHINE, "system.reg"}, std::pair{HKEY_CURRENT_USER, "user.reg"}}) {
    if (auto st = RegHiveStatus(hive); !st)
      out.push_back(DoctorFail(std::string(file) + ": " + DoctorText(st.error().message),
                               std::string("repair ") + file + " in the root (it is REGEDIT4 text) or restore it from a backup"));
    else
      out.push_back(DoctorOk(std::string(file) + " reads"));
  }
  return out;
}

const DoctorCheckRegistrar g_hives("registry", "hives", CheckHives);

}  // namespace
}  // namespace compat
