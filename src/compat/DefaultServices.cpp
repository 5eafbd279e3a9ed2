#include "compat/DefaultServices.h"

#include "compat/Library.h"
#include "compat/posix/PosixProcess.h"
#include "compat/posix/SystemInfo.h"

namespace compat {

void FillDefaultImplementations(Services& services) {
  // One line per seam: if (!services.x) services.x = MakeRealX();
  if (!services.libraries) services.libraries = MakeRealLibraryLoader();
  if (!services.processes) services.processes = posix::MakeProcessLauncher();
  if (!services.shell) services.shell = posix::MakeShellOpener(services.processes);
  if (!services.elevated) services.elevated = posix::IsElevated;
  (void)services;
}

}  // namespace compat
