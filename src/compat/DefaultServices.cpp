#include "compat/DefaultServices.h"

#include "compat/Library.h"
#include "compat/ShellAssociation.h"
#include "compat/posix/PosixProcess.h"
#include "compat/posix/SystemInfo.h"

namespace compat {

void FillDefaultImplementations(Services& services) {
  // One line per seam: if (!services.x) services.x = MakeRealX();
  if (!services.libraries) services.libraries = MakeRealLibraryLoader();
  if (!services.processes) services.processes = posix::MakeProcessLauncher();
  // "open" asks the root's file associations first, then the desktop's opener.
  if (!services.shell)
    services.shell = MakeAssociationShell(services.processes, posix::MakeShellOpener(services.processes));
  if (!services.elevated) services.elevated = posix::IsElevated;
  (void)services;
}

}  // namespace compat
