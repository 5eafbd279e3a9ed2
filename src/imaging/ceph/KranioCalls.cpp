// `moxfremd call` adapters of the Mox-Kranio exports.
#include "frame/CallTable.h"
#include "host/records/KtDatabase.h"
#include "moxfremd/Kranio.h"

namespace {

// The practice database is opened first, and its error becomes the call's error. The export's int
// result becomes the output text.
support::Result<frame::CallOutput> CallWithPat(const frame::CallArgs& args) {
  if (auto st = host::EnsurePracticeDatabase(); !st) return st.error();
  return frame::CallOutput{std::to_string(MoxStartKranioWithPat(args[0])), {}};
}

support::Result<frame::CallOutput> CallWithPatDiag(const frame::CallArgs& args) {
  if (auto st = host::EnsurePracticeDatabase(); !st) return st.error();
  std::vector<std::string> diagnoses;
  frame::CallOutput out{std::to_string(MoxStartKranioWithPatDiag(args[0], &diagnoses)), {}};
  // Each diagnosis becomes its own output named diagnoses, in the order it was read.
  for (auto& d : diagnoses) out.outs.emplace_back("diagnoses", d);
  return out;
}

}  // namespace

MOX_REGISTER_EXPORT("MoxStartKranioWithPat", "PATNR", 1, 1, CallWithPat);
MOX_REGISTER_EXPORT("MoxStartKranioWithPatDiag", "PATNR", 1, 1, CallWithPatDiag);
