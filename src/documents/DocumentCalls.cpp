// `moxfremd call` adapters of the document exports (letters: `moxfremd letter`).
#include "frame/CallTable.h"
#include "host/records/KtDatabase.h"
#include "moxfremd/Documents.h"

namespace {

support::Result<frame::CallOutput> CallOpenFileByType(const frame::CallArgs& args) {
  auto show = frame::ArgInt(args[1], "SHOW");
  if (!show) return show.error();
  return frame::CallOutput{frame::BoolText(OpenFileByType(nullptr, args[0].c_str(), static_cast<int>(*show))), {}};
}

support::Result<frame::CallOutput> CallOpenFileByTypeDB(const frame::CallArgs& args) {
  auto show = frame::ArgInt(args[1], "SHOW");
  if (!show) return show.error();
  // Database-held files need the practice database.
  if (auto st = host::EnsurePracticeDatabase(); !st) return st.error();
  return frame::CallOutput{frame::BoolText(OpenFileByTypeDB(nullptr, args[0].c_str(), static_cast<int>(*show))), {}};
}

}  // namespace

MOX_REGISTER_EXPORT("OpenFileByType", "PATH SHOW", 2, 2, CallOpenFileByType);
MOX_REGISTER_EXPORT("OpenFileByTypeDB", "PATH SHOW", 2, 2, CallOpenFileByTypeDB);
