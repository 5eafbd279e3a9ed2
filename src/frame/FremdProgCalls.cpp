// `moxfremd call` adapters of the program registry exports.
#include "frame/CallTable.h"
#include "moxfremd/FremdProg.h"

namespace {

support::Result<frame::CallOutput> CallGetFremdProgPath(const frame::CallArgs& args) {
  auto index = frame::ArgInt(args[0], "INDEX");
  if (!index) return index.error();
  std::string path;
  frame::CallOutput out;
  // An index outside 0..999 reports false without calling GetFremdProgPath, which keeps the int
  // cast in range.
  bool found = *index >= 0 && *index < 1000 && GetFremdProgPath(static_cast<int>(*index), path);
  out.result = frame::BoolText(found);
  // The path line appears only when a path was found.
  if (found) out.outs.emplace_back("path", path);
  return out;
}

support::Result<frame::CallOutput> CallStartProgEx(const frame::CallArgs& args) {
  auto wait = frame::ArgBool(args[1], "WAIT");
  if (!wait) return wait.error();
  // WAIT must parse as a bool; StartProgEx's return is printed as a number.
  return frame::CallOutput{std::to_string(StartProgEx(args[0].c_str(), *wait)), {}};
}

support::Result<frame::CallOutput> CallStartProg(const frame::CallArgs& args) {
  return frame::CallOutput{std::to_string(StartProg(args[0].c_str())), {}};
}

}  // namespace

// The adapters index args[0] and args[1] directly, relying on the bounds given here.
MOX_REGISTER_EXPORT("GetFremdProgPath", "INDEX", 1, 1, CallGetFremdProgPath);
MOX_REGISTER_EXPORT("StartProgEx", "CMD WAIT", 2, 2, CallStartProgEx);
MOX_REGISTER_EXPORT("StartProg", "CMD", 1, 1, CallStartProg);
