// `moxfremd call` adapters of the document exports (letters also through
// `moxfremd letter`).
#include "frame/CallTable.h"
#include "host/records/KtDatabase.h"
#include "moxfremd/Documents.h"

namespace {

// Runs the shell's open on args[0] and answers with the success flag as text. The registration
// allows exactly two arguments, so args[1] always exists here. A SHOW that ArgInt cannot read
// returns its error before anything is opened.
support::Result<frame::CallOutput> CallOpenFileByType(const frame::CallArgs& args) {
  auto show = frame::ArgInt(args[1], "SHOW");
  if (!show) return show.error();
  return frame::CallOutput{frame::BoolText(OpenFileByType(nullptr, args[0].c_str(), static_cast<int>(*show))), {}};
}

// Works like CallOpenFileByType, but the file may be held in the database.
support::Result<frame::CallOutput> CallOpenFileByTypeDB(const frame::CallArgs& args) {
  auto show = frame::ArgInt(args[1], "SHOW");
  if (!show) return show.error();
  // Database-held files need the practice database.
  if (auto st = host::EnsurePracticeDatabase(); !st) return st.error();
  return frame::CallOutput{frame::BoolText(OpenFileByTypeDB(nullptr, args[0].c_str(), static_cast<int>(*show))), {}};
}

// The values of a letter: "PLACEHOLDER=VALUE" words from `first` on, in
// the order given.
support::Result<CMapStringToString> LetterValues(const frame::CallArgs& args, size_t first) {
  // Each word is split at its first '=', so the value may hold further '=' signs: "NAME=A=B" gives
  // NAME → "A=B". A word with no '=', or one starting with it, rejects the whole call. A repeated
  // placeholder keeps its first position, because SetAt overwrites, and the last value given wins.
  CMapStringToString values;
  for (size_t i = first; i < args.size(); ++i) {
    const size_t eq = args[i].find('=');
    if (eq == std::string::npos || eq == 0)
      return support::MakeError(support::Errc::InvalidArgument, "expected PLACEHOLDER=VALUE, got '" + args[i] + "'");
    values.SetAt(args[i].substr(0, eq), args[i].substr(eq + 1));
  }
  return values;
}

support::Result<frame::CallOutput> CallShowRTFFile(const frame::CallArgs& args) {
  // Values start after TEMPLATE. As in every letter call, they are parsed before the database is
  // opened.
  auto values = LetterValues(args, 1);
  if (!values) return values.error();
  if (auto st = host::EnsurePracticeDatabase(); !st) return st.error();  // the templates are database-held
  return frame::CallOutput{frame::BoolText(ShowRTFFile(nullptr, args[0].c_str(), *values)), {}};
}

support::Result<frame::CallOutput> CallShowRTFFileEx(const frame::CallArgs& args) {
  // Values start at index 2, after TEMPLATE and OUTPUT.
  auto values = LetterValues(args, 2);
  if (!values) return values.error();
  if (auto st = host::EnsurePracticeDatabase(); !st) return st.error();
  return frame::CallOutput{frame::BoolText(ShowRTFFileEx(nullptr, args[0].c_str(), *values, args[1].c_str())), {}};
}

// Caps the number of value words a letter call accepts. The registrations add it to the count of
// fixed arguments, so ShowRTFFile takes 1 to 257 arguments.
constexpr size_t kMaxValues = 256;

}  // namespace

MOX_REGISTER_EXPORT("OpenFileByType", "PATH SHOW", 2, 2, CallOpenFileByType);
MOX_REGISTER_EXPORT("OpenFileByTypeDB", "PATH SHOW", 2, 2, CallOpenFileByTypeDB);
MOX_REGISTER_EXPORT("ShowRTFFile", "TEMPLATE [PLACEHOLDER=VALUE ...]", 1, 1 + kMaxValues, CallShowRTFFile);
MOX_REGISTER_EXPORT("ShowRTFFileEx", "TEMPLATE OUTPUT [PLACEHOLDER=VALUE ...]", 2, 2 + kMaxValues, CallShowRTFFileEx);
