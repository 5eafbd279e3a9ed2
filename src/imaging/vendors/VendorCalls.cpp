// `moxfremd call` adapters of the vendor imaging exports.
#include "frame/CallTable.h"
#include "host/records/KtDatabase.h"
#include "moxfremd/VendorImaging.h"

namespace {

// The hand-offs read the patient's records; a host without an open practice
// database (the CLI) opens the root's one for them.
template <bool (*HandOff)(const char*)>
support::Result<frame::CallOutput> CallHandOff(const frame::CallArgs& args) {
  if (auto st = host::EnsurePracticeDatabase(); !st) return st.error();
  return frame::CallOutput{frame::BoolText(HandOff(args[0].c_str())), {}};
}

support::Result<frame::CallOutput> CallRoentgenVorhanden(const frame::CallArgs&) {
  return frame::CallOutput{RoentgenVorhanden(), {}};
}

}  // namespace

MOX_REGISTER_EXPORT("Pat2Sidexis", "PATNR", 1, 1, CallHandOff<Pat2Sidexis>);
MOX_REGISTER_EXPORT("Pat2Kodak", "PATNR", 1, 1, CallHandOff<Pat2Kodak>);
MOX_REGISTER_EXPORT("Pat2byzz", "PATNR", 1, 1, CallHandOff<Pat2byzz>);
MOX_REGISTER_EXPORT("RoentgenVorhanden", "", 0, 0, CallRoentgenVorhanden);
