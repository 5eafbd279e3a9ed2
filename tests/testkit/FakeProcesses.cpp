/*
 * Implements the recording fakes: every request is appended to a public vector before any failure
 * flag is checked, so refused starts and executes are recorded too. On success they return an
 * already finished FakeProcess carrying the configured exit code.
 */
#include "testkit/FakeProcesses.h"

namespace testkit {

support::Result<std::shared_ptr<compat::IProcess>> FakeProcessLauncher::Start(const compat::ProcessStart& start) {
  started.push_back(start);
  if (failStart) return support::MakeError(support::Errc::NotFound, "fake: start refused");
  // The explicit shared_ptr<IProcess> matches the Result's value type; the process is finished at
  // once with exitCode.
  return std::shared_ptr<compat::IProcess>(std::make_shared<FakeProcess>(exitCode));
}

support::Result<std::shared_ptr<compat::IProcess>> FakeShellOpener::Execute(const std::string& verb,
                                                                            const std::string& file,
                                                                            const std::string& parameters,
                                                                            const std::string& directory) {
  calls.push_back(Call{verb, file, parameters, directory});
  // The error code here, Cancelled, differs from the launcher's NotFound, so a test can tell which
  // seam refused.
  if (failExecute) return support::MakeError(support::Errc::Cancelled, "fake: execute refused");
  return std::shared_ptr<compat::IProcess>(std::make_shared<FakeProcess>(exitCode));
}

}  // namespace testkit
