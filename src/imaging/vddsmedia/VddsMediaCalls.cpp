// `moxfremd call` adapters of the VDDS-media exports.
#include "frame/CallTable.h"
#include "host/records/KtDatabase.h"
#include "moxfremd/VddsMedia.h"

namespace {

support::Result<frame::CallOutput> CallFindVDDSmedia(const frame::CallArgs&) {
  std::vector<std::string> programs;
  FindVDDSmedia(programs);
  frame::CallOutput out;
  for (auto& p : programs) out.outs.emplace_back("programs", p);
  return out;
}

support::Result<frame::CallOutput> CallGetVDDSmediaName(const frame::CallArgs& args) {
  return frame::CallOutput{GetVDDSmediaName(args[0].c_str()), {}};
}

support::Result<frame::CallOutput> CallPat2VDDSmedia(const frame::CallArgs& args) {
  // The hand-off reads the patient's records; a host without an open
  // practice database (the CLI) opens the root's one for it.
  if (auto st = host::EnsurePracticeDatabase(); !st) return st.error();
  return frame::CallOutput{frame::BoolText(Pat2VDDSmedia(args[0].c_str(), args[1].c_str())), {}};
}

}  // namespace

MOX_REGISTER_EXPORT("FindVDDSmedia", "", 0, 0, CallFindVDDSmedia);
MOX_REGISTER_EXPORT("GetVDDSmediaName", "KEY", 1, 1, CallGetVDDSmediaName);
MOX_REGISTER_EXPORT("Pat2VDDSmedia", "PATNR KEY", 2, 2, CallPat2VDDSmedia);
