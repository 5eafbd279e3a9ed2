// `moxfremd doctor`: every program the program location table finds in the
// registry is there and runs. Rows without a registry value are programs the
// workstation does not have, which is no fault.
#include <filesystem>
#include <string>
#include <vector>

#include "compat/Doctor.h"
#include "compat/PathMap.h"
#include "frame/FremdProg.h"
#include "moxfremd/FremdProg.h"

namespace frame {
namespace {

std::vector<compat::DoctorFinding> CheckPrograms() {
  std::vector<compat::DoctorFinding> out;
  for (int i = 1; i < kFremdProgCount; ++i) {
    std::string path;
    if (!GetFremdProgPath(i, path)) continue;
    const FremdProgRow& row = FremdProgTable[i];
    const std::string what = std::string("program ") + std::to_string(i) + " (" + row.subkey +
                             (*row.valueName ? std::string(" ") + row.valueName : std::string()) + ")";
    std::error_code ec;
    // Some rows name an installation folder rather than a program.
    if (std::filesystem::is_directory(compat::MapPath(path), ec)) out.push_back(compat::DoctorOk(what + ": folder " + path));
    else out.push_back(compat::CheckNamedProgram(what, path));
  }
  if (out.empty()) out.push_back(compat::DoctorOk("the registry names none of the programs of the location table"));
  return out;
}

const compat::DoctorCheckRegistrar g_programs("programs", "table", CheckPrograms);

}  // namespace
}  // namespace frame
