// Recording fakes of the process seams: they start nothing and keep every
// request, so tests can check the exact command line a Part builds.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "compat/Process.h"

namespace testkit {

// A process that has ended with a fixed exit code (or runs until Finish()).
class FakeProcess : public compat::IProcess {
 public:
  explicit FakeProcess(int exitCode, bool running = false) : m_exitCode(exitCode), m_running(running) {}
  bool Wait(std::chrono::milliseconds) override { return !m_running; }
  std::optional<int> ExitCode() override { return m_running ? std::nullopt : std::optional<int>(m_exitCode); }
  int Id() const override { return 4242; }
  void Finish() { m_running = false; }

 private:
  int m_exitCode;
  bool m_running;
};

class FakeProcessLauncher : public compat::IProcessLauncher {
 public:
  support::Result<std::shared_ptr<compat::IProcess>> Start(const compat::ProcessStart& start) override;
  std::vector<compat::ProcessStart> started;  // every request, in order
  int exitCode = 0;         // of the processes it "starts"
  bool failStart = false;   // answer every start with an error
};

class FakeShellOpener : public compat::IShellOpener {
 public:
  struct Call {
    std::string verb, file, parameters, directory;
  };
  support::Result<std::shared_ptr<compat::IProcess>> Execute(const std::string& verb, const std::string& file,
                                                             const std::string& parameters,
                                                             const std::string& directory) override;
  std::vector<Call> calls;
  int exitCode = 0;
  bool failExecute = false;
};

}  // namespace testkit
