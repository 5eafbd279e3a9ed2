/*
 * Opens a file through the shell and waits for the program it started, up to the host's wait
 * limit. OpenCopyWithWait puts a CDBAutoTemp copy around this for database-held files.
 */
#include "documents/OpenFile.h"

#include "compat/Process.h"
#include "host/HostServices.h"
#include "host/ProgramWait.h"
#include "host/dbfiles/CDBFileFind.h"
#include "support/CodePage.h"

namespace documents {

support::Status OpenWithWait(const std::string& path) {
  auto process = compat::Shell().Execute("open", path, "", "");
  if (!process) return process.error();
  // When the shell started no process, there is nothing to wait for, and that counts as success.
  if (*process && !host::WaitForProgram(**process))
    return support::MakeError(support::Errc::Timeout, "the program opened for " + support::AnsiToUtf8(path) +
                                                          " still runs after the wait limit of " +
                                                          std::to_string(host::CurrentHost().waitLimit.count()) + " ms");
  return {};
}

support::Status OpenCopyWithWait(const std::string& path) {
  // `copy` lives until return, so the file it stands for outlasts the program's wait.
  CDBAutoTemp copy(path);
  if (!copy.IsValid())
    return support::MakeError(support::Errc::NotFound, "no copy of " + support::AnsiToUtf8(path) + " could be made");
  return OpenWithWait(copy.GetPath());
}

}  // namespace documents
