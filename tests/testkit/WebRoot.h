// A fresh root with pages under C:\Mox\Seiten\, a recording shell and a
// scripted dialog driver, for the browser control, its dialog and the URL
// commands.
#pragma once
#include <memory>
#include <string>

#include "host/HostServices.h"
#include "host/dialog/DialogDriver.h"
#include "testkit/FakeProcesses.h"
#include "testkit/TestRoot.h"

namespace testkit {

class WebRoot : public TestRoot {
 protected:
  compat::Services MakeServices() override;
  void SetUp() override;
  void TearDown() override;

  // Writes a page (CP1252 bytes) at C:\Mox\Seiten\<name>; returns its file URL.
  std::string Page(const std::string& name, const std::string& html);
  // The files and addresses handed to the shell's "open", in order.
  std::vector<std::string> Opened() const;
  // Installs a driver with these actions for the dialogs of the test.
  host::CScriptedDialogDriver& Driver();

  std::shared_ptr<FakeShellOpener> m_shell = std::make_shared<FakeShellOpener>();

 private:
  std::shared_ptr<host::CScriptedDialogDriver> m_driver;
  std::unique_ptr<host::ScopedHost> m_host;
};

}  // namespace testkit
