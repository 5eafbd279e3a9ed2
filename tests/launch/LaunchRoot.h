// A workstation root for the launcher tests: practice database, recorded
// boxes, a launcher that records each start and lets the test play the
// program, and a recording shell.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compat/CommandLine.h"
#include "compat/Process.h"
#include "compat/Registry.h"
#include "host/HostServices.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPools.h"
#include "testkit/FakeProcesses.h"
#include "testkit/PracticeDb.h"
#include "testkit/RecordingHost.h"
#include "testkit/TestRoot.h"

namespace launchtest {

// A program nobody closes: every wait for it runs out. It notes how long it
// was asked to wait, so a test sees a wait without limit (kWaitInfinite)
// instead of hanging in it.
class NeverEndingProcess : public compat::IProcess {
 public:
  explicit NeverEndingProcess(std::vector<std::chrono::milliseconds>& waits) : m_waits(waits) {}
  bool Wait(std::chrono::milliseconds timeout) override {
    m_waits.push_back(timeout);
    return false;
  }
  std::optional<int> ExitCode() override { return std::nullopt; }
  int Id() const override { return 4243; }

 private:
  std::vector<std::chrono::milliseconds>& m_waits;
};

class PlayingLauncher : public compat::IProcessLauncher {
 public:
  support::Result<std::shared_ptr<compat::IProcess>> Start(const compat::ProcessStart& start) override {
    starts.push_back(start);
    if (failStart) return support::MakeError(support::Errc::NotFound, "no such program");
    if (program) program(start);
    if (process) return process;
    if (neverEnds) return std::shared_ptr<compat::IProcess>(std::make_shared<NeverEndingProcess>(waits));
    return std::shared_ptr<compat::IProcess>(std::make_shared<testkit::FakeProcess>(exitCode));
  }
  std::vector<compat::ProcessStart> starts;
  bool failStart = false;
  int exitCode = 0;
  std::function<void(const compat::ProcessStart&)> program;
  std::shared_ptr<compat::IProcess> process;    // the program started, when the test plays its own
  bool neverEnds = false;                       // the programs started run until waited out
  std::vector<std::chrono::milliseconds> waits;  // how long each wait for such a program was
};

class LaunchRoot : public testkit::PracticeDbRoot {
 protected:
  compat::Services MakeServices() override {
    compat::Services s = PracticeDbRoot::MakeServices();
    s.processes = m_launcher;
    s.shell = m_shell;
    return s;
  }
  void SetUp() override {
    PracticeDbRoot::SetUp();
    m_host = std::make_unique<testkit::RecordingHost>();
    dbLfdWorkstation = "  1";
  }
  void TearDown() override {
    m_host.reset();
    PracticeDbRoot::TearDown();
  }
  void Put(compat::HKEY root, const std::string& key, const char* name, const std::string& value) {
    ASSERT_EQ(compat::RegSetString(root, key.c_str(), name, value), compat::ERROR_SUCCESS);
  }
  void Touch(const std::string& windowsPath) { testkit::WriteFileBytes(Native(windowsPath), ""); }
  void Param(const std::string& name, const std::string& value) {
    CZParPool pool;
    ASSERT_TRUE(pool.StoreParam(0, name, value));
  }
  // The arguments the started program sees (argv[1..]) of start `i`.
  std::vector<std::string> Args(size_t i = 0) const {
    if (i >= m_launcher->starts.size()) return {"<not started>"};
    auto argv = compat::CommandLineToArgv(m_launcher->starts[i].commandLine);
    if (!argv.empty()) argv.erase(argv.begin());
    return argv;
  }

  std::shared_ptr<PlayingLauncher> m_launcher = std::make_shared<PlayingLauncher>();
  std::shared_ptr<testkit::FakeShellOpener> m_shell = std::make_shared<testkit::FakeShellOpener>();
  std::unique_ptr<testkit::RecordingHost> m_host;
};

}  // namespace launchtest
