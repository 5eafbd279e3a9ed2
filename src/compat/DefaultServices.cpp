#include "compat/DefaultServices.h"

namespace compat {

void FillDefaultImplementations(Services& services) {
  // One line per seam: if (!services.x) services.x = MakeRealX();
  (void)services;
}

}  // namespace compat
