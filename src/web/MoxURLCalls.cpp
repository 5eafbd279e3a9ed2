// `moxfremd call` adapters of the URL exports.
#include "frame/CallTable.h"
#include "moxfremd/MoxURL.h"

namespace {

// Missing optional arguments read as one shared empty string, so callers can pass the result on by
// reference; being static, it never dangles.
const std::string& ArgOrEmpty(const frame::CallArgs& args, size_t i) {
  static const std::string empty;
  return i < args.size() ? args[i] : empty;
}

// args[0] is read without a check. The parsed URL comes back as the output field "url", which is
// empty when no usable address was found.
support::Result<frame::CallOutput> CallMoxParseURL(const frame::CallArgs& args) {
  std::string url;
  MoxParseURL(args[0], ArgOrEmpty(args, 1), url);
  return frame::CallOutput{"", {{"url", url}}};
}

support::Result<frame::CallOutput> CallMoxShowURL(const frame::CallArgs& args) {
  return frame::CallOutput{frame::BoolText(MoxShowURL(args[0], ArgOrEmpty(args, 1), ArgOrEmpty(args, 2))), {}};
}

support::Result<frame::CallOutput> CallMoxParseAndShowURL(const frame::CallArgs& args) {
  MoxParseAndShowURL(args[0], ArgOrEmpty(args, 1));
  return frame::CallOutput{};
}

}  // namespace

// Each registration pairs a usage text with two counts matching it: one required argument plus the
// optional ones.
MOX_REGISTER_EXPORT("MoxParseURL", "TEXT [PREFIX]", 1, 2, CallMoxParseURL);
MOX_REGISTER_EXPORT("MoxShowURL", "ADDRESS [SECOND [TEXT]]", 1, 3, CallMoxShowURL);
MOX_REGISTER_EXPORT("MoxParseAndShowURL", "TEXT [PREFIX]", 1, 2, CallMoxParseAndShowURL);
