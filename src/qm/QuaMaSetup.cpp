// `moxfremd init --demo` (step 650): the simulated web-based quality-management
// program registered as installed on this computer: server name and port (the
// port through the simulator's port file, host/ServiceUrl.h), installation
// folder, the web server's service key and the two services, stopped. The
// simulator is started by whoever uses it (the demo tour, tests):
//   mox-qm --port-file <root>/drive_c/Mox/Sim/QMVarda/port
#include <filesystem>

#include "compat/PathMap.h"
#include "compat/Registry.h"
#include "compat/RootSetup.h"
#include "compat/ServiceControl.h"
#include "support/FirstError.h"

namespace {

support::Status Put(const char* key, const char* name, const std::string& value) {
  return compat::RegWriteString(compat::HKEY_LOCAL_MACHINE, key, name, value);
}

support::Status SetUpQMVarda(const compat::RootSetupOptions& options) {
  if (!options.demo) return {};
  std::error_code ec;
  std::filesystem::create_directories(compat::MapPath("C:\\Mox\\Sim\\QMVarda"), ec);
  std::filesystem::create_directories(compat::MapPath("C:\\Programme\\QM-Varda"), ec);
  return support::FirstError({
      Put("SOFTWARE\\QM-Varda", "ServerNameShort", "127.0.0.1"),
      Put("SOFTWARE\\QM-Varda", "ApachePort", "{portfile:C:\\Mox\\Sim\\QMVarda\\port}"),
      Put("SOFTWARE\\ej-technologies\\install4j\\installations", "instdir1654-6449-3063-6204",
          "C:\\Programme\\QM-Varda"),
      Put("SOFTWARE\\Apache Software Foundation\\Procrun 2.0\\QMVTomcat", "DisplayName", "Kelto PLANORA Tomcat"),
      compat::InstallService("QMVTomcat", compat::SERVICE_STOPPED),
      compat::InstallService("QMVPostgreSQL", compat::SERVICE_STOPPED),
  });
}

const compat::RootSetupRegistrar g_qmVarda(650, "quality-management program simulator", SetUpQMVarda);

}  // namespace
