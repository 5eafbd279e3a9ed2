// `moxfremd init`: installs the published lab invoice schemas (formats 4.0 to
// 4.5, shipped in the data folder under standards/laborabrechnung/) into the
// read-only data folder Laborabrechnung\, where the reader looks up the schema
// an invoice names. An invoice naming a published schema is then validated
// against exactly that schema; the built-in one stays the fall-back.
// Existing files of the same name are replaced (the shipped copies are the
// published ones); other files in the folder are left alone.
#include <filesystem>

#include "compat/InstallDirs.h"
#include "compat/PathMap.h"
#include "compat/RootSetup.h"
#include "compat/posix/AtomicFile.h"
#include "host/Paths.h"
#include "labinvoice/LabRechSchema.h"

namespace labinvoice {
namespace {

namespace fs = std::filesystem;

support::Status InstallPublishedSchemas(const compat::RootSetupOptions&) {
  const fs::path source = compat::DataDir() / "standards" / "laborabrechnung";
  std::error_code ec;
  if (!fs::is_directory(source, ec))
    return support::MakeError(support::Errc::NotFound, "published lab invoice schemas not found: " + source.string());
  const fs::path target = compat::MapPath(GetMoxDataROPath() + kSchemaOrdner);
  fs::create_directories(target, ec);
  if (ec) return support::MakeError(support::Errc::Io, "cannot make " + target.string() + ": " + ec.message());
  for (const auto& entry : fs::directory_iterator(source, ec)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".xsd") continue;
    auto bytes = compat::posix::ReadWholeFile(entry.path());
    if (!bytes) return bytes.error();
    if (auto st = compat::posix::WriteFileAtomic(target / entry.path().filename(), *bytes); !st) return st;
  }
  if (ec) return support::MakeError(support::Errc::Io, "cannot list " + source.string() + ": " + ec.message());
  return {};
}

const compat::RootSetupRegistrar g_schemas(530, "published lab invoice schemas", InstallPublishedSchemas);

}  // namespace
}  // namespace labinvoice
