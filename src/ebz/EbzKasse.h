// The insurer of an insurance record as the EBZ procedure names it.
#pragma once
#include <string>

class CZVDesc;

namespace ebz {

// The institution code of the record, the one of the electronic card's
// master data when the record stems from the card and they name one.
std::string InstitutionCode(const CZVDesc& vdesc);

}  // namespace ebz
