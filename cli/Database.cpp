/*
 * Opens the root's practice database for a named command, reporting any failure under that name;
 * the IfPresent variant treats an absent database as success.
 */
#include "Command.h"

#include "store/PracticeStore.h"
#include "host/records/KtDatabase.h"

namespace cli {

bool OpenPracticeDatabase(const std::string& command) {
  auto st = host::EnsurePracticeDatabase();
  if (!st) Failure(command + ": cannot open the practice database: " + st.error().message);
  return st.ok();
}

bool OpenPracticeDatabaseIfPresent(const std::string& command) {
  if (!store::PracticeDatabasePresent()) return true;
  return OpenPracticeDatabase(command);
}

}  // namespace cli
