// `moxfremd init`: installs the published GDPdU definition of 01.08.2002
// (shipped in the data folder under standards/gdpdu/) into the read-only data
// folder as GDPdU\gdpdu-01-08-2002.dtd, where CGDPDUDataSet::CopyDTD takes it
// from. An existing copy is replaced; other files in the folder are left.
#include "compat/InstallDirs.h"
#include "compat/PathMap.h"
#include "compat/RootSetup.h"
#include "compat/posix/AtomicFile.h"
#include "host/Paths.h"
#include "moxfremd/GDPDU.h"

namespace {

namespace fs = std::filesystem;

support::Status InstallGDPDUDefinition(const compat::RootSetupOptions&) {
  const fs::path quelle = compat::DataDir() / "standards" / "gdpdu" / "gdpdu-01-08-2002.dtd";
  auto bytes = compat::posix::ReadWholeFile(quelle);
  if (!bytes) return support::MakeError(support::Errc::NotFound, "published GDPdU DTD not found: " + quelle.string());
  const fs::path ziel = compat::MapPath(GetMoxDataROPath() + kGDPDUDTDSource);
  std::error_code ec;
  fs::create_directories(ziel.parent_path(), ec);
  if (ec) return support::MakeError(support::Errc::Io, "cannot make " + ziel.parent_path().string() + ": " + ec.message());
  return compat::posix::WriteFileAtomic(ziel, *bytes);
}

const compat::RootSetupRegistrar g_dtd(540, "published GDPdU DTD", InstallGDPDUDefinition);

}  // namespace
