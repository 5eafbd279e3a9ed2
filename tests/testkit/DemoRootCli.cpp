/*
 * Sets each test up on a demo-initialised root and runs further CLI commands against that root.
 */
#include "testkit/DemoRootCli.h"

namespace testkit {

void DemoRootCli::SetUp() {
  TestRoot::SetUp();
  // Runs after TestRoot::SetUp, so Root() already exists; a failed init stops the test and shows
  // the CLI's stderr.
  CliResult init = Cli("init --demo");
  ASSERT_EQ(init.rc, 0) << init.err;
}

CliResult DemoRootCli::Cli(const std::string& args, std::chrono::seconds deadline) {
  return RunCli(Root(), args, deadline);
}

}  // namespace testkit
