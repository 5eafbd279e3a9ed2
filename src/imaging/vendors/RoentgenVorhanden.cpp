// RoentgenVorhanden: which imaging programs are installed, as letters.
#include <vector>

#include "host/ExportGuard.h"
#include "imaging/vendors/VendorPrograms.h"
#include "moxfremd/VddsMedia.h"
#include "moxfremd/VendorImaging.h"

// One letter per kind of program found, in the fixed order b, k, v, s. Finding only the second and
// third gives "kv"; finding none gives an empty string.
std::string RoentgenVorhanden() try {
  using namespace imaging::vendors;
  std::string letters;
  if (!ByzzDataDir().empty()) letters += 'b';
  std::string kodak;
  if (FindKodak(kodak) == KodakLookup::Found) letters += 'k';
  std::vector<std::string> vdds;
  FindVDDSmedia(vdds);
  if (!vdds.empty()) letters += 'v';
  if (!FindSidexis().empty()) letters += 's';
  return letters;
} MOX_EXPORT_CATCH("imaging", std::string())
