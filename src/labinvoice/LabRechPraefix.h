// The practice prefix of order numbers from its four parts: A (association
// number), B (billing number; only its digits count), C (postcode) and D
// (practice id). Compact: last two of B's digits and of C (with bStrich last
// two of D and "-"), blanks as "0"; long: A "-" B "-" (with bStrich D "-"),
// blanks removed.
#pragma once
#include <string>

namespace labinvoice {

std::string Praefix(const std::string& a, const std::string& b, const std::string& c,
                    const std::string& d, bool bStrich, bool bKompakt);

}  // namespace labinvoice
