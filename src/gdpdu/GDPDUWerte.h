// Values of the data files: whether a text fits a column type, and the
// texts of amounts and whole numbers in the format's form.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "moxfremd/GDPDU.h"

namespace gdpdu {

// "YYYYMMDD" with month 01..12 and day 01..31.
bool IstDatum(std::string_view text);

// Whether `value` can stand in a column of `type`: empty always; a date
// "YYYYMMDD"; an amount "-1234,56" (digits, a comma, two digits); a whole
// number "-42"; a text of at most maxLength characters (maxLength <= 0: any).
bool PasstZuSpalte(std::string_view value, GDPDUFieldType type, int maxLength = 0);

// Cents as an amount with decimal comma and no grouping: -5 -> "-0,05".
std::string Betrag(std::int64_t cents);

}  // namespace gdpdu
