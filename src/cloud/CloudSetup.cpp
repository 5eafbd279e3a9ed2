// `moxfremd init`: the update service's two documents (doku\ of the data
// folder) go into the documentation folder; with --demo the cloud-connector
// folder gets the connector's settings that the connector copies for the user.
#include <filesystem>
#include <system_error>

#include "compat/InstallDirs.h"
#include "compat/PathMap.h"
#include "compat/RootSetup.h"
#include "host/KtFiles.h"
#include "host/Paths.h"

namespace {

namespace fs = std::filesystem;

support::Status InstallDocuments(const compat::RootSetupOptions&) {
  std::error_code ec;
  fs::path target = compat::MapPath(GetMoxDokuPath());
  fs::create_directories(target, ec);
  for (const auto& entry : fs::directory_iterator(compat::DataDir() / "doku", ec)) {
    fs::copy_file(entry.path(), target / entry.path().filename(), fs::copy_options::overwrite_existing, ec);
    if (ec) return support::MakeError(support::Errc::Io, "cannot copy " + entry.path().string() + ": " + ec.message());
  }
  if (ec) return support::MakeError(support::Errc::NotFound, "no update-service documents: " + ec.message());
  return {};
}

support::Status InstallConnectorSettings(const compat::RootSetupOptions& options) {
  if (!options.demo) return {};
  std::error_code ec;
  fs::create_directories(compat::MapPath(GetMoxKeltoConnectPath()), ec);
  if (!SaveTextFile(GetMoxKeltoConnectPath() + "connector.properties",
                    "# Kelto connect (demo): the connect manager is the simulated platform client\r\n"
                    "connect.host=127.0.0.1\r\nconnect.product=Mox\r\n"))
    return support::MakeError(support::Errc::Io, "cannot write connector.properties: " + GetLastErrorString());
  return {};
}

const compat::RootSetupRegistrar g_documents(660, "update-service documents", InstallDocuments);
const compat::RootSetupRegistrar g_connector(661, "cloud connector settings", InstallConnectorSettings);

}  // namespace
