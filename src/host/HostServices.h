// The host services bundle: the seams through which this library meets the
// suite's user interface (message boxes, the dialog driver, the time limit of
// wait dialogs). Chosen once like compat::Services: by the CLI, by a test
// fixture, else the null ones.
#pragma once
#include <chrono>
#include <memory>

#include "host/MessageBoxes.h"

namespace host {

class IDialogDriver;  // host/dialog/DialogDriver.h

struct HostServices {
  std::shared_ptr<IMessageBoxes> boxes;
  // Who works the dialogs; empty: a driver that confirms each dialog.
  std::shared_ptr<IDialogDriver> dialogs;
  // How long a dialog that closes itself (a wait dialog) may wait; when the
  // time is up the dialog framework ends it as the user's cancel does
  // (OnExit), with the same result. Zero: no limit (the default). Meant for
  // unattended runs with nobody there to press cancel.
  std::chrono::milliseconds waitLimit{0};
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
