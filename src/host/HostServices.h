// The host services bundle: the seams through which this library meets the
// suite's user interface (message boxes; later the dialog driver). Chosen once
// like compat::Services: by the CLI, by a test fixture, else the null ones.
#pragma once
#include <memory>

#include "host/MessageBoxes.h"

namespace host {

class IDialogDriver;  // host/dialog/DialogDriver.h

struct HostServices {
  std::shared_ptr<IMessageBoxes> boxes;
  // Who works the dialogs; empty: a driver that confirms each dialog.
  std::shared_ptr<IDialogDriver> dialogs;
};

// The current bundle; empty members are filled with the null implementations.
HostServices& CurrentHost();
void SetHost(HostServices services);
// The current message boxes (never null); held for the caller's use.
std::shared_ptr<IMessageBoxes> Boxes();

// Installs a bundle for the lifetime of the object and restores the previous one.
class ScopedHost {
 public:
  explicit ScopedHost(HostServices services);
  ~ScopedHost();
  ScopedHost(const ScopedHost&) = delete;
  ScopedHost& operator=(const ScopedHost&) = delete;

 private:
  HostServices m_previous;
};

}  // namespace host
