#include "documents/OpenFile.h"

#include "compat/Process.h"
#include "host/dbfiles/CDBFileFind.h"
#include "support/CodePage.h"

namespace documents {

support::Status OpenWithWait(const std::string& path) {
  auto process = compat::Shell().Execute("open", path, "", "");
  if (!process) return process.error();
  if (*process) (*process)->Wait(compat::kWaitInfinite);
  return {};
}

support::Status OpenCopyWithWait(const std::string& path) {
  CDBAutoTemp copy(path);
  if (!copy.IsValid())
    return support::MakeError(support::Errc::NotFound, "no copy of " + support::AnsiToUtf8(path) + " could be made");
  return OpenWithWait(copy.GetPath());
}

}  // namespace documents
