// Order numbers of lab invoices: check digit, splitting, treatment blocks.
#include <cstdio>

#include "moxfremd/LabRechKZBV.h"
#include "support/Atoi.h"

char CLabRechKZBV::Pruefziffer(std::string_view text) {
  int summe = 0;
  bool verdoppeln = true;
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    int wert = 0;
    if (c == '*' || c == '-' || c == '0') {
      wert = 0;
    } else if (c >= '1' && c <= '9') {
      wert = c - '0';
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      wert = (c | 0x20) % 10;  // the lower-case character code
    } else {
      return '?';
    }
    if (verdoppeln) {
      wert *= 2;
      if (wert > 9) wert -= 9;
    }
    summe += wert;
    verdoppeln = !verdoppeln;
  }
  return static_cast<char>('0' + summe % 10);
}

std::string CLabRechKZBV::APELfdNr2LfdLBlock(std::string_view lfdNr) {
  const int block = support::Atoi(lfdNr.empty() ? lfdNr : lfdNr.substr(1));
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%3d", block);
  return buffer;
}
