// The lab invoice as fixed-column plain text.
#include <cstdio>
#include <cstdlib>

#include "moxfremd/LabRechKZBV.h"

std::string CLabRechKZBV::FormatBetrag(int nCent) {
  // Through 64 bits: |INT_MIN| does not fit into an int.
  const long long betrag = nCent < 0 ? -static_cast<long long>(nCent) : nCent;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%lld,%02lld", nCent < 0 ? "-" : "", betrag / 100,
                betrag % 100);
  return buffer;
}
