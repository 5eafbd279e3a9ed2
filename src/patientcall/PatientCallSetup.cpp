// `moxfremd init --demo`: a simulated waiting-room player. The player's
// settings file "C:\Programme\MeditecSim\meditec.ini" gets a fresh random
// access key, and the demo scope's list one player "Wartezimmer" at
// 127.0.0.1 (port 3178) with that key. Roots without --demo get nothing.
#include <filesystem>

#include "compat/Guid.h"
#include "compat/RootSetup.h"
#include "compat/posix/AtomicFile.h"
#include "compat/PathMap.h"
#include "host/records/KtDatabase.h"
#include "patientcall/MeditecPlayerList.h"
#include "patientcall/PatientCallSetup.h"

namespace patientcall {
namespace {

support::Status SetUpDemoPlayer(const compat::RootSetupOptions& options) {
  if (!options.demo) return {};
  compat::GUID guid{};
  compat::CoCreateGuid(&guid);
  std::string key = compat::GuidToString(guid);
  key = key.substr(1, key.size() - 2);
  const std::string settings = "; The simulated waiting-room player (mox-meditec --config)\r\n[Player]\r\nKey=" + key +
                               "\r\nAnswer=normal\r\nDelayMs=0\r\n";
  const auto file = compat::MapPath(kDemoPlayerSettings);
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (auto st = compat::posix::WriteFileAtomic(file, settings); !st) return st;
  const bool opened = !dbDatabase.IsOpen();
  if (auto st = opened ? host::OpenPracticeDatabase() : support::Status{}; !st) return st;
  auto st = WritePlayerList(kDemoScope, {SMeditecPlayer{"Wartezimmer", "127.0.0.1", key, 0}});
  if (opened) host::ClosePracticeDatabase();
  return st;
}

const compat::RootSetupRegistrar g_demoPlayer(580, "simulated waiting-room player", SetUpDemoPlayer);

}  // namespace
}  // namespace patientcall
