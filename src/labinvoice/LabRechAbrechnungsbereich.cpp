// The 17 billing regions of the lab invoice (index 17: none).
#include "moxfremd/LabRechKZBV.h"

#include "support/CodePage.h"

namespace {

// One billing region: its abbreviation, its number and its display text.
struct Abrechnungsbereich {
  const char* kuerzel;
  const char* nummer;
  const char* text;  // UTF-8 source literal
};

// Position in the table is the region index that m_Abrechnungsbereich holds, so entries must not
// be reordered.
constexpr Abrechnungsbereich kBereiche[CLabRechKZBV::ABRECHNUNGSBEREICH_KEINER] = {
    {"BE", "30", "BE - Berlin"},
    {"BBG", "53", "BBG - Land Brandenburg"},
    {"BW", "02", "BW - Baden-Württemberg"},
    {"BY", "11", "BY - Bayern"},
    {"HB", "31", "HB - Land Bremen"},
    {"HH", "32", "HH - Hamburg"},
    {"HS", "20", "HS - Hessen"},
    {"MVO", "52", "MVO - Mecklenburg-Vorpommern"},
    {"NR", "13", "NR - Nordrhein"},
    {"NS", "04", "NS - Niedersachsen"},
    {"RP", "06", "RP - Rheinland-Pfalz"},
    {"SAA", "35", "SAA - Saarland"},
    {"SA", "56", "SA - Sachsen"},
    {"SAN", "54", "SAN - Sachsen-Anhalt"},
    {"SH", "36", "SH - Schleswig-Holstein"},
    {"TH", "55", "TH - Thüringen"},
    {"WL", "37", "WL - Westfalen-Lippe"},
};

const Abrechnungsbereich* Bereich(int index) {
  // Any index outside 0 to ABRECHNUNGSBEREICH_KEINER - 1, including the "none" index, gives null,
  // and each getter then returns an empty string.
  if (index < 0 || index >= CLabRechKZBV::ABRECHNUNGSBEREICH_KEINER) return nullptr;
  return &kBereiche[index];
}

}  // namespace

std::string CLabRechKZBV::AbrechnungsbereichNummer() const {
  const Abrechnungsbereich* b = Bereich(m_Abrechnungsbereich);
  return b ? b->nummer : std::string();
}

std::string CLabRechKZBV::AbrechnungsbereichKuerzel() const {
  const Abrechnungsbereich* b = Bereich(m_Abrechnungsbereich);
  return b ? b->kuerzel : std::string();
}

std::string CLabRechKZBV::AbrechnungsbereichText() const {
  const Abrechnungsbereich* b = Bereich(m_Abrechnungsbereich);
  // The UTF-8 literal is converted with support::Ansi, so umlauts come out in the ANSI code page.
  return b ? support::Ansi(b->text) : std::string();
}

int CLabRechKZBV::AbrechnungsbereichIndex(std::string_view kuerzel) {
  // The abbreviation must match exactly, with case: "BW" gives 2, and "bw" or an unknown text
  // gives -1.
  for (int i = 0; i < ABRECHNUNGSBEREICH_KEINER; ++i) {
    if (kuerzel == kBereiche[i].kuerzel) return i;
  }
  return -1;
}
