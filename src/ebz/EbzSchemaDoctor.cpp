// `moxfremd doctor`: the EBZ frame schemas of every known version and the
// preview stylesheets are in the Telematik folder, where signing, the
// insurer's check and the preview read them.
#include <filesystem>
#include <vector>

#include "compat/Doctor.h"
#include "compat/PathMap.h"
#include "ebz/EbzNamespaces.h"
#include "ebz/EbzSchemas.h"

namespace ebz {
namespace {

namespace fs = std::filesystem;

std::vector<compat::DoctorFinding> CheckSchemas() {
  const fs::path folder = compat::MapPath(TelematikFolder());
  std::vector<std::string> names;
  for (const auto& version : KnownLogicalVersions())
    for (const auto& file : FrameSchemaFiles(version)) names.push_back(file.first);
  for (const auto& name : PreviewStylesheetNames()) names.push_back(name);
  std::string missing;
  int count = 0;
  for (const auto& name : names) {
    std::error_code ec;
    if (fs::is_regular_file(folder / name, ec)) continue;
    if (++count <= 3) missing += (missing.empty() ? "" : ", ") + name;
  }
  if (count == 0) return {compat::DoctorOk(std::to_string(names.size()) + " schema and stylesheet files in " + TelematikFolder())};
  return {compat::DoctorFail(std::to_string(count) + " of " + std::to_string(names.size()) + " files missing in " +
                                 TelematikFolder() + " (" + missing + (count > 3 ? ", ..." : "") + ")",
                             "run 'moxfremd init' on this root to install them again")};
}

const compat::DoctorCheckRegistrar g_schemas("ebz", "schemas", CheckSchemas);

}  // namespace
}  // namespace ebz
