// moxfremd letter TEMPLATE [--out PATH] [NAME=VALUE ...]: fills the RTF
// template <data path>\rtfvorlagen\TEMPLATE with the values in the order
// given, prints the letter's path and opens it (waiting for the viewer).
#include <iostream>

#include "Command.h"
#include "documents/OpenFile.h"
#include "documents/RtfLetter.h"
#include "host/audit/HandOff.h"
#include "support/CodePage.h"

namespace cli {
namespace {

constexpr const char* kUsage = "letter: usage: moxfremd letter TEMPLATE [--out PATH] [NAME=VALUE ...]";

int Run(const std::vector<std::string>& args) {
  // The template must come first and must not start with '-', so "--out X" placed before the
  // template is a usage error.
  if (args.empty() || args[0].empty() || args[0][0] == '-') return UsageError(kUsage);
  std::string out;
  CMapStringToString values;
  for (size_t i = 1; i < args.size(); ++i) {
    // Only the first --out is taken. A second "--out" has no '=' and fails the NAME=VALUE parse
    // below as a usage error.
    if (args[i] == "--out" && i + 1 < args.size() && out.empty()) {
      out = support::Utf8ToAnsi(args[++i]);
      continue;
    }
    size_t eq = args[i].find('=');
    // eq == 0 rejects an empty name. An empty value such as "NAME=" is allowed.
    if (eq == std::string::npos || eq == 0) return UsageError(kUsage);
    values.SetAt(support::Utf8ToAnsi(args[i].substr(0, eq)), support::Utf8ToAnsi(args[i].substr(eq + 1)));
  }
  // The database is opened only after all arguments parse, and before the temporary path is
  // chosen.
  if (!OpenPracticeDatabase("letter")) return kExitFailed;
  if (out.empty()) {
    auto temp = documents::TempLetterPath();
    if (!temp) return Failure("letter: " + temp.error().message);
    out = *temp;
  }
  if (auto st = documents::MakeLetter(support::Utf8ToAnsi(args[0]), values, out); !st)
    return Failure("letter: " + st.error().message);
  std::cout << support::AnsiToUtf8(out) << "\n";
  // The hand-off is journalled before the letter is opened. If journalling fails, the letter file
  // exists and its path is already printed, but it is not opened.
  if (auto logged = host::audit::JournalHandOff(documents::LetterHandOff(support::Utf8ToAnsi(args[0]))); !logged)
    return Failure("letter: made but not opened: " + logged.error().message);
  if (auto st = documents::OpenCopyWithWait(out); !st) {
    // A timeout means the viewer was started but not waited out, so the message says the letter
    // was opened.
    const bool opened = st.error().code == support::Errc::Timeout;
    return Failure((opened ? "letter: made and opened, but " : "letter: made but not opened: ") + st.error().message);
  }
  return kExitOk;
}

}  // namespace
}  // namespace cli

MOX_CLI_COMMAND("letter", "letter TEMPLATE [--out PATH] [NAME=VALUE ...]", cli::Run);
