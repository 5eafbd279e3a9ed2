// `moxfremd call` adapters of the EBZ exports. A document argument is the
// text itself, or "@FILE" for the bytes of a local file (up to 16 MiB).
#include "compat/posix/AtomicFile.h"
#include "frame/CallTable.h"
#include "host/records/KtDatabase.h"
#include "moxfremd/EbzExports.h"

namespace {

// An argument starting with "@" names a file read up to 16 << 20 bytes (16 MiB); any other
// argument, empty included, is the text itself. A read failure becomes InvalidArgument prefixed
// "DOCUMENT: ".
support::Result<std::string> Document(const std::string& arg) {
  if (arg.empty() || arg[0] != '@') return arg;
  auto bytes = compat::posix::ReadWholeFile(arg.substr(1), 16u << 20);
  if (!bytes) return support::MakeError(support::Errc::InvalidArgument, "DOCUMENT: " + bytes.error().message);
  return *bytes;
}

// The flag is parsed before the database is ensured, so a bad flag fails without touching the
// database.
support::Result<frame::CallOutput> CallErfolgt(const frame::CallArgs& args) {
  auto quiet = frame::ArgBool(args[1], "QUIET");
  if (!quiet) return quiet.error();
  if (auto st = host::EnsurePracticeDatabase(); !st) return st.error();
  return frame::CallOutput{frame::BoolText(EBZVersandErfolgt(args[0].c_str(), *quiet)), {}};
}

support::Result<frame::CallOutput> CallFehler(const frame::CallArgs& args) {
  auto with = frame::ArgBool(args[3], "WITHDOCUMENT");
  if (!with) return with.error();
  auto text = Document(args[2]);
  if (!text) return text.error();
  if (auto st = host::EnsurePracticeDatabase(); !st) return st.error();
  // The first call argument ("-" in the usage) is not passed on; the export gets null in its
  // place.
  return frame::CallOutput{EBZVersandFehler(nullptr, args[1].c_str(), text->c_str(), *with), {}};
}

support::Result<frame::CallOutput> CallAntwort(const frame::CallArgs& args) {
  auto text = Document(args[2]);
  if (!text) return text.error();
  if (auto st = host::EnsurePracticeDatabase(); !st) return st.error();
  return frame::CallOutput{EBZAntwortErhalten(nullptr, args[1].c_str(), text->c_str()), {}};
}

}  // namespace

// The minimum and maximum counts are equal, so each call takes exactly that many arguments,
// indexed in usage order: for EBZVersandFehler, args[1] is ANTRAG, args[2] the text and args[3]
// WITHDOCUMENT.
MOX_REGISTER_EXPORT("EBZVersandErfolgt", "ANTRAG QUIET", 2, 2, CallErfolgt);
MOX_REGISTER_EXPORT("EBZVersandFehler", "- ANTRAG TEXT|@FILE WITHDOCUMENT", 4, 4, CallFehler);
MOX_REGISTER_EXPORT("EBZAntwortErhalten", "- ANTRAG TEXT|@FILE", 3, 3, CallAntwort);
