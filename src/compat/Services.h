// The services bundle: every seam to the outside world (processes, shell,
// loaded libraries, ...) that code receives instead of calling the OS itself.
// The process-wide bundle is chosen once: by the host program (the CLI), by a
// test fixture, or on first use from MOXFREMD_ROOT (else
// $HOME/.local/share/moxfremd) with the real implementations.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>

namespace compat {

class IProcessLauncher;
class IShellOpener;
class ILibraryLoader;

struct Services {
  std::filesystem::path root;  // the workstation root (see PathMap.h)
  std::shared_ptr<IProcessLauncher> processes;
  std::shared_ptr<IShellOpener> shell;
  std::shared_ptr<ILibraryLoader> libraries;
  std::function<bool()> elevated;  // the process has administrator rights
};

// The current bundle; members left empty are filled with the real
// implementations on first use.
Services& CurrentServices();

// Replaces the process-wide bundle. Empty members get the real implementation.
void SetServices(Services services);

// Installs a bundle for the lifetime of the object and restores the previous
// one afterwards (tests).
class ScopedServices {
 public:
  explicit ScopedServices(Services services);
  ~ScopedServices();
  ScopedServices(const ScopedServices&) = delete;
  ScopedServices& operator=(const ScopedServices&) = delete;

 private:
  Services m_previous;
};

// The default root: MOXFREMD_ROOT, else $HOME/.local/share/moxfremd.
std::filesystem::path DefaultRootDir();

}  // namespace compat
