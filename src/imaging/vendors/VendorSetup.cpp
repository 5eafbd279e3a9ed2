// `moxfremd init --demo`: installs stand-ins of SIDEXIS (the simulator that
// reads its mailbox), the Kodak program and byzz (the recorder, which logs
// its arguments) and registers them where the hand-offs look for them.
#include <filesystem>

#include "compat/InstallDirs.h"
#include "compat/PathMap.h"
#include "compat/Registry.h"
#include "compat/RootSetup.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPools.h"
#include "compat/ProgramScript.h"
#include "imaging/vendors/VendorPrograms.h"
#include "store/PracticeStore.h"
#include "support/FirstError.h"

namespace {

// Kept in Windows form: the parameter pool stores it unchanged, and only the simulator's argument
// goes through compat::MapPath.
constexpr const char* kMailbox = "C:\\Programme\\Sidexis\\Mailbox\\pm.dat";

// The mailbox of workstation 1 (the CLI's) in the parameter pool.
support::Status RegisterMailbox() {
  // Opens its own read-write connection to the practice store, because dbDatabaseRO, which
  // SidexisMailbox reads, is only for reading; an open failure is returned unchanged.
  auto conn = store::OpenPracticeStore(store::OpenMode::ReadWrite);
  if (!conn) return conn.error();
  CKtDatabase db(false);
  db.Attach(std::move(*conn));
  CZParPool pool(db);
  if (!pool.StoreParam(0, "wstrntp001", kMailbox))
    return support::MakeError(support::Errc::Io, "cannot store the SIDEXIS mailbox parameter");
  return {};
}

support::Status Recorder(const char* program, const char* log) {
  // The installed script runs the recorder plugin with MOXREC_LOG set to the host path of `log`,
  // where the recorder writes its arguments.
  return compat::InstallProgramScript(
      {program, compat::FindPlugin("MOXFREMD_RECORDER", "mox-recorder"), {{"MOXREC_LOG", compat::MapPath(log).string()}}, {}, {}});
}

support::Status InstallVendorSimulators(const compat::RootSetupOptions& options) {
  // Without the demo option nothing is installed and success is returned.
  if (!options.demo) return {};
  std::error_code ec;
  std::filesystem::create_directories(compat::MapPath("C:\\Programme\\Sidexis\\Mailbox"), ec);
  std::filesystem::create_directories(compat::MapPath("C:\\Programme\\byzz\\Daten"), ec);
  const std::string sidexisLog = compat::MapPath("C:\\Programme\\Sidexis\\sidexis.log").string();
  return support::FirstError({
      compat::InstallProgramScript({"C:\\Programme\\Sidexis\\sidexis.exe",
                                     compat::FindPlugin("MOXFREMD_SIDEXIS_SIM", "mox-sidexis"),
                                     {},
                                     {compat::MapPath(kMailbox).string(), sidexisLog},
                                     {}}),
      Recorder("C:\\Programme\\Kodak\\tw.exe", "C:\\Programme\\Kodak\\tw.log"),
      Recorder("C:\\Programme\\byzz\\Daten\\byzz.exe", "C:\\Programme\\byzz\\byzz.log"),
      compat::RegWriteString(compat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Sirona Dental Systems\\Paths", "VZSIDEXIS", "C:\\Programme\\Sidexis"),
      compat::RegWriteString(compat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Keltowerk\\Mox", "TWExeDir", "C:\\Programme\\Kodak"),
      compat::RegWriteString(compat::HKEY_LOCAL_MACHINE, "Software\\byteworks\\byzz\\Settings", "DBPath", "C:\\Programme\\byzz\\Daten"),
      RegisterMailbox(),
  });
}

const compat::RootSetupRegistrar g_vendors(560, "vendor imaging simulators", InstallVendorSimulators);

}  // namespace
