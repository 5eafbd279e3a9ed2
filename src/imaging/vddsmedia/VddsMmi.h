// The VDDS-media registration file "VDDS_MMI.INI" (bare name: the Windows
// directory) as the hand-off reads it.
#pragma once
#include <string>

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

}  // namespace imaging
