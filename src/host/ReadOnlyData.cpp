#include "host/ReadOnlyData.h"

#include "compat/PathMap.h"
#include "compat/posix/AtomicFile.h"
#include "host/Paths.h"

namespace host {

support::Status InstallReadOnlyFile(const std::filesystem::path& shipped, const std::string& relative) {
  auto bytes = compat::posix::ReadWholeFile(shipped);
  if (!bytes) return support::MakeError(support::Errc::NotFound, "shipped file not found: " + shipped.string());
  const std::filesystem::path target = compat::MapPath(GetMoxDataROPath() + relative);
  std::error_code ec;
  std::filesystem::create_directories(target.parent_path(), ec);
  if (ec) return support::MakeError(support::Errc::Io, "cannot make " + target.parent_path().string() + ": " + ec.message());
  return compat::posix::WriteFileAtomic(target, *bytes);
}

}  // namespace host
