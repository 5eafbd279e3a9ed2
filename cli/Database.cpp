#include "Command.h"

#include <filesystem>

#include "store/PracticeStore.h"
#include "host/records/KtDatabase.h"

namespace cli {

bool OpenPracticeDatabase(const std::string& command) {
  auto st = host::EnsurePracticeDatabase();
  if (!st) Failure(command + ": cannot open the practice database: " + st.error().message);
  return st.ok();
}

bool OpenPracticeDatabaseIfPresent(const std::string& command) {
  std::error_code ec;
  if (!std::filesystem::exists(store::PracticeDatabasePath(), ec)) return true;
  return OpenPracticeDatabase(command);
}

}  // namespace cli
