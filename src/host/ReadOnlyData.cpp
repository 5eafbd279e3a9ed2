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

compat::DoctorFinding CheckReadOnlyFile(const std::filesystem::path& shipped, const std::string& relative) {
  const std::string name = GetMoxDataROPath() + relative;
  const std::string fix = "run 'moxfremd init' on this root to install it again";
  auto want = compat::posix::ReadWholeFile(shipped);
  if (!want) return compat::DoctorFail("the shipped copy of " + name + " is missing (" + compat::DoctorText(shipped.string()) + ")",
                                       "reinstall moxfremd");
  auto have = compat::posix::ReadWholeFile(compat::MapPath(name));
  if (!have) return compat::DoctorFail(name + " is missing", fix);
  if (*have != *want) return compat::DoctorFail(name + " differs from the published file", fix);
  return compat::DoctorOk(name + " is the published file");
}

}  // namespace host
