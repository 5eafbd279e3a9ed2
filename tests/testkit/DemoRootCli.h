// A fresh workstation root set up by `moxfremd init --demo`, for tests that
// drive the built CLI against the demo practice and its simulated programs.
#pragma once
#include <chrono>
#include <string>

#include "testkit/CliRun.h"
#include "testkit/TestRoot.h"

namespace testkit {

class DemoRootCli : public TestRoot {
 protected:
  void SetUp() override;
  // `moxfremd --root ROOT ARGS` with a one-minute deadline.
  CliResult Cli(const std::string& args, std::chrono::seconds deadline = std::chrono::seconds(60));
};

}  // namespace testkit
