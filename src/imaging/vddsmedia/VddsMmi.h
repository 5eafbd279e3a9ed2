// The VDDS-media registration file "VDDS_MMI.INI" (bare name: the Windows
// directory) as the hand-off reads it.
#pragma once
#include <string>
#include <vector>

namespace imaging {

inline constexpr const char* kVddsMmiIni = "VDDS_MMI.INI";
// The practice system's identifier in the registration and transfer files.
inline constexpr const char* kVddsPvsId = "RAVIK_MOX";

struct PatDatImport {
  std::string executable;  // empty: the program is not usable
  std::string arguments;   // begins with the blank after ".exe" when present
};

// "PatDatImport" of the program's section, split after the first ".exe "
// (found without regard to case); empty when missing or when the executable
// does not exist.
PatDatImport GetPatDatImport(const std::string& programKey);
// The same split without looking for the executable.
PatDatImport ReadPatDatImport(const std::string& programKey);

// The program keys "NAME<n>" of section [BVS] lists, in their order, without
// the ones the hand-off leaves out; their programs may be missing.
std::vector<std::string> RegisteredVddsPrograms();

}  // namespace imaging
