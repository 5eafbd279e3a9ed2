// A workstation root with the practice database, recorded message boxes and a
// process launcher that plays the imaging program: it records the command
// line and answers in the transfer file (the command line's last word).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "compat/Process.h"
#include "host/records/ZPat.h"
#include "testkit/FakeProcesses.h"
#include "testkit/PracticeDb.h"
#include "testkit/RecordingHost.h"

namespace vddstest {

class AnsweringLauncher : public compat::IProcessLauncher {
 public:
  support::Result<std::shared_ptr<compat::IProcess>> Start(const compat::ProcessStart& start) override;
  std::vector<std::string> commandLines;
  std::vector<std::string> transferBytes;  // the transfer file as the program found it
  bool failStart = false;
  // Called with the transfer file's Windows path; default: READY=1, ERRORLEVEL=0.
  std::function<void(const std::string&)> answer;
};

class VddsMediaRoot : public testkit::PracticeDbRoot {
 protected:
  compat::Services MakeServices() override;
  void SetUp() override;

  // An imaging program registered in VDDS_MMI.INI whose executable exists.
  void RegisterProgram(const std::string& key, const std::string& patDatImport);
  // Patient "1001" with address, statutory card insurance, employer and dentist.
  void AddPatient();
  // Reads patient 1001, lets `change` edit it and stores it again.
  void ChangePatient(const std::function<void(CZPatAdr&)>& change);
  // Files left in the host temp folder.
  std::vector<std::string> TempFiles() const;

  std::shared_ptr<AnsweringLauncher> m_launcher = std::make_shared<AnsweringLauncher>();
  std::unique_ptr<testkit::RecordingHost> m_host;
};

}  // namespace vddstest
