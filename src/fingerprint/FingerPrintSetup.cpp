// `moxfremd init --demo`: the stand-in fingerprint SDK (libGrFinger.so, built
// from sim/grfinger) in <root>/plugins/, where LoadLibrary("GrFinger.dll")
// finds it, with "GrFinger.ini" naming the simulated sensor's folder. Roots
// without --demo get no SDK, so IsFingerPrintInstalled is false there.
#include <filesystem>

#include "compat/InstallDirs.h"
#include "compat/PathMap.h"
#include "compat/RootSetup.h"
#include "compat/Services.h"
#include "compat/posix/AtomicFile.h"
#include "fingerprint/FingerPrintSetup.h"

namespace fingerprint {
namespace {

namespace fs = std::filesystem;

support::Status Failed(const std::string& what, const std::error_code& ec) {
  return support::MakeError(support::Errc::Io, what + ": " + ec.message(), ec.value());
}

support::Status SetUpSdk(const compat::RootSetupOptions& options) {
  if (!options.demo) return {};
  const fs::path built = compat::FindPlugin("MOXFREMD_GRFINGER", "libGrFinger.so");
  if (built.empty()) return {};  // no SDK: the root works, fingerprints are not installed
  const fs::path plugins = compat::RootDir() / "plugins";
  const fs::path sensor = compat::MapPath(kSimSensorFolder);
  std::error_code ec;
  fs::create_directories(plugins, ec);
  if (!ec) fs::create_directories(sensor, ec);
  if (ec) return Failed("cannot create " + sensor.string(), ec);
  fs::copy_file(built, plugins / "libGrFinger.so", fs::copy_options::overwrite_existing, ec);
  if (ec) return Failed("cannot install " + built.string(), ec);
  return compat::posix::WriteFileAtomic(plugins / "GrFinger.ini",
                                        "; The simulated fingerprint sensor\r\n[Sensor]\r\nFolder=" + sensor.string() +
                                            "\r\nId=SIM0\r\n");
}

const compat::RootSetupRegistrar g_sdk(585, "fingerprint SDK stand-in", SetUpSdk);

}  // namespace
}  // namespace fingerprint
