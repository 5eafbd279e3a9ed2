/*
 * Builds the payment fixture on top of the practice-database root. SetUp first lets PracticeDbRoot
 * set up the root and database, then creates the RecordingHost and the plug-in folder; TearDown
 * undoes this in reverse order. The helpers work on that plug-in folder: they copy built libraries
 * into it, write the terminal's settings file, and read the terminal's journal file directly.
 * Setting writes into the parameter pool of dbDatabase.
 */
#include "PaymentRoot.h"

#include <fstream>

#include "frame/WorkstationSwitch.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPools.h"
#include "testkit/TestRoot.h"

namespace paytest {

void PaymentRoot::SetUp() {
  PracticeDbRoot::SetUp();
  m_host = std::make_unique<testkit::RecordingHost>();
  std::filesystem::create_directories(Plugins());
}

void PaymentRoot::TearDown() {
  m_host.reset();
  PracticeDbRoot::TearDown();
}

// A library that is not built fails the test here. overwrite_existing lets repeated installs
// replace an earlier copy.
void PaymentRoot::Install(const std::string& library) const {
  const auto built = testkit::PluginPath(library);
  ASSERT_FALSE(built.empty()) << library << " is not built";
  std::filesystem::copy_file(built, Plugins() / library, std::filesystem::copy_options::overwrite_existing);
}

void PaymentRoot::Terminal(const std::string& terminalLines, const std::string& card) const {
  testkit::WriteFileBytes(Plugins() / "mklterm.ini", "[Terminal]\n" + terminalLines + "[Card]\n" + card);
}

// Reads the journal file itself rather than going through the CLI. If the file is missing, the
// stream fails and the result is an empty vector.
std::vector<std::string> PaymentRoot::Journal() const {
  std::vector<std::string> lines;
  std::ifstream in(Plugins() / "mklterm-journal.txt");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void PaymentRoot::Setting(const std::string& prefix, const std::string& value) const {
  CZParPool pool(dbDatabase);
  // The value is stored under record 0 with the workstation-specific name made from the prefix.
  ASSERT_TRUE(pool.StoreParam(0, frame::WorkstationSwitchName(prefix), value));
}

}  // namespace paytest
