// Fills the empty members of a services bundle with the real implementations.
// Each seam adds its line to DefaultServices.cpp.
#pragma once
#include "compat/Services.h"

namespace compat {
void FillDefaultImplementations(Services& services);
}
