// `moxfremd init`: installs the published GDPdU definition of 01.08.2002
// (shipped in the data folder under standards/gdpdu/) into the read-only data
// folder as GDPdU\gdpdu-01-08-2002.dtd, where CGDPDUDataSet::CopyDTD takes it
// from. An existing copy is replaced; other files in the folder are left.
#include <filesystem>
#include <vector>

#include "compat/InstallDirs.h"
#include "compat/RootSetup.h"
#include "host/ReadOnlyData.h"
#include "moxfremd/GDPDU.h"

namespace {

std::filesystem::path ShippedDefinition() { return compat::DataDir() / "standards" / "gdpdu" / "gdpdu-01-08-2002.dtd"; }

support::Status InstallGDPDUDefinition(const compat::RootSetupOptions&) {
  return host::InstallReadOnlyFile(ShippedDefinition(), kGDPDUDTDSource);
}

const compat::RootSetupRegistrar g_dtd(540, "published GDPdU DTD", InstallGDPDUDefinition);
const compat::DoctorCheckRegistrar g_dtdCheck("taxexport", "definition", [] {
  return std::vector<compat::DoctorFinding>{host::CheckReadOnlyFile(ShippedDefinition(), kGDPDUDTDSource)};
});

}  // namespace
