// `moxfremd init`: installs the published lab invoice schemas (formats 4.0 to
// 4.5, shipped in the data folder under standards/laborabrechnung/) into the
// read-only data folder Laborabrechnung\, where the reader looks up the schema
// an invoice names. An invoice naming a published schema is then validated
// against exactly that schema; the built-in one stays the fall-back.
// Existing files of the same name are replaced (the shipped copies are the
// published ones); other files in the folder are left alone.
#include <filesystem>
#include <vector>

#include "compat/InstallDirs.h"
#include "compat/RootSetup.h"
#include "host/ReadOnlyData.h"
#include "labinvoice/LabRechSchema.h"

namespace labinvoice {
namespace {

namespace fs = std::filesystem;

support::Status InstallPublishedSchemas(const compat::RootSetupOptions&) {
  const fs::path source = compat::DataDir() / "standards" / "laborabrechnung";
  std::error_code ec;
  if (!fs::is_directory(source, ec))
    return support::MakeError(support::Errc::NotFound, "published lab invoice schemas not found: " + source.string());
  for (const auto& entry : fs::directory_iterator(source, ec)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".xsd") continue;
    const std::string name = entry.path().filename().string();
    if (auto st = host::InstallReadOnlyFile(entry.path(), kSchemaOrdner + name); !st) return st;
  }
  if (ec) return support::MakeError(support::Errc::Io, "cannot list " + source.string() + ": " + ec.message());
  return {};
}

const compat::RootSetupRegistrar g_schemas(530, "published lab invoice schemas", InstallPublishedSchemas);

std::vector<compat::DoctorFinding> CheckPublishedSchemas() {
  const fs::path source = compat::DataDir() / "standards" / "laborabrechnung";
  std::vector<compat::DoctorFinding> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(source, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".xsd")
      out.push_back(host::CheckReadOnlyFile(entry.path(), kSchemaOrdner + entry.path().filename().string()));
  if (out.empty())
    out.push_back(compat::DoctorFail("no published lab invoice schemas shipped in " + compat::DoctorText(source.string()), "reinstall moxfremd"));
  return out;
}

const compat::DoctorCheckRegistrar g_schemaCheck("labinvoice", "schemas", CheckPublishedSchemas);

}  // namespace
}  // namespace labinvoice
