// Order numbers of lab invoices: check digit, splitting, treatment blocks.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "host/KtText.h"
#include "moxfremd/LabRechKZBV.h"
#include "support/Atoi.h"

namespace {

// The tests of one field: numeric or not, and an exact length (0: any).
struct Feld {
  // The field's output, whether it must be numeric, and its exact length (0 means any).
  std::string* out;
  bool numerisch;
  size_t laenge;
};

// Each field is stored before it is tested, so the outputs up to and including the failing field
// are set even when the result is false. Callers pass exactly as many rules as there are fields.
bool Zuweisen(const std::vector<std::string>& felder, std::initializer_list<Feld> regeln) {
  size_t i = 0;
  for (const Feld& regel : regeln) {
    const std::string& feld = felder[i++];
    *regel.out = feld;
    if (IsNumeric(feld) != regel.numerisch) return false;
    if (regel.laenge != 0 && feld.size() != regel.laenge) return false;
  }
  return true;
}

}  // namespace

char CLabRechKZBV::Pruefziffer(std::string_view text) {
  int summe = 0;
  // From the left, the first character's value is doubled, and then every second one after it.
  bool verdoppeln = true;
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    int wert = 0;
    if (c == '*' || c == '-' || c == '0') {
      wert = 0;
    } else if (c >= '1' && c <= '9') {
      wert = c - '0';
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      // Letters count with their lower-case code modulo 10: 'Z' gives 'z' = 122, so 2.
      wert = (c | 0x20) % 10;  // the lower-case character code
    } else {
      // Any other character, such as a blank, makes the check digit '?', which never equals a
      // computed digit.
      return '?';
    }
    if (verdoppeln) {
      wert *= 2;
      if (wert > 9) wert -= 9;
    }
    summe += wert;
    verdoppeln = !verdoppeln;
  }
  // Example: "12-" gives 1·2 = 2, then 2, then '-' doubled = 0, so the sum is 4 and the digit is
  // '4'.
  return static_cast<char>('0' + summe % 10);
}

std::string CLabRechKZBV::APELfdNr2LfdLBlock(std::string_view lfdNr) {
  // The first character is skipped, and the rest is read as a number and right-aligned in three
  // places: "K7" gives "  7".
  const int block = support::Atoi(lfdNr.empty() ? lfdNr : lfdNr.substr(1));
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%3d", block);
  return buffer;
}

bool CLabRechKZBV::TestAuftragsnummer(std::string nummer, std::string& out1, std::string& out2,
                                      std::string& out3, std::string& out4, std::string& out5,
                                      std::string& out6, std::string& out7, std::string& out8,
                                      std::string& out9) {
  // '*' counts as a separator, just as it counts as zero in the check digit.
  std::replace(nummer.begin(), nummer.end(), '*', '-');
  const std::vector<std::string> felder = SeparatedStrToVec(nummer, '-');
  // The long form fills out1 to out3 and leaves out4 untouched. The compact form below fills out4,
  // which must be a six-digit number, instead. Any other field count is refused.
  if (felder.size() == 8) {
    return Zuweisen(felder, {{&out1, true, 0}, {&out2, true, 0}, {&out3, true, 0},
                             {&out5, true, 0}, {&out6, false, 0}, {&out7, true, 0},
                             {&out8, true, 0}, {&out9, true, 0}});
  }
  if (felder.size() == 6) {
    return Zuweisen(felder, {{&out4, true, 6}, {&out5, true, 0}, {&out6, false, 0},
                             {&out7, true, 0}, {&out8, true, 0}, {&out9, true, 1}});
  }
  return false;
}
