#include "taxexport/GDPDUWerte.h"

namespace gdpdu {

std::string Betrag(std::int64_t cents) {
  // Through unsigned arithmetic, so the most negative value has a magnitude.
  const bool negativ = cents < 0;
  const std::uint64_t betrag = negativ ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  const std::uint64_t rest = betrag % 100;
  return (negativ ? "-" : "") + std::to_string(betrag / 100) + (rest < 10 ? ",0" : ",") + std::to_string(rest);
}

}  // namespace gdpdu
