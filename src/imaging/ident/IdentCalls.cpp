// `moxfremd call CallVDDSiDENTMethod BUSYTEXT METHOD [NAME VALUE ...]`.
#include "frame/CallTable.h"
#include "moxfremd/VddsIdent.h"

namespace {

constexpr std::size_t kMaxPairs = 100;

support::Result<frame::CallOutput> CallIdent(const frame::CallArgs& args) {
  // The arguments are BUSYTEXT, METHOD and then NAME VALUE pairs, so a complete call has an even
  // count: four arguments give one pair, and three are refused.
  if (args.size() % 2 != 0)
    return support::MakeError(support::Errc::InvalidArgument, "every parameter NAME needs its VALUE");
  std::vector<std::pair<std::string, std::string>> params;
  for (std::size_t i = 2; i + 1 < args.size(); i += 2) params.emplace_back(args[i], args[i + 1]);
  std::string result;
  bool ok = CallVDDSiDENTMethodList(nullptr, args[0], args[1], result, params);
  // The result text is returned as field "result" even when the call reports failure.
  return frame::CallOutput{frame::BoolText(ok), {{"result", result}}};
}

}  // namespace

MOX_REGISTER_EXPORT("CallVDDSiDENTMethod", "BUSYTEXT METHOD [NAME VALUE ...]", 2, 2 + 2 * kMaxPairs, CallIdent);
