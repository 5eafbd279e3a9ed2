// moxfremd patientcall players SCOPE | set SCOPE INDEX NAME LOCATION KEY |
//                      delete SCOPE INDEX | send SCOPE INDEX TEXT
// The waiting-room players of a scope (parameter pool) and a call without
// the dialog. Arguments are UTF-8 from the terminal.
#include <iostream>

#include "Command.h"
#include "host/MsgBox.h"
#include "patientcall/MeditecConnect.h"
#include "patientcall/MeditecPlayerList.h"
#include "support/CodePage.h"
#include "support/Number.h"

namespace cli {
namespace {

constexpr const char* kUsage =
    "patientcall: usage: moxfremd patientcall players SCOPE | set SCOPE INDEX NAME LOCATION KEY | "
    "delete SCOPE INDEX | send SCOPE INDEX TEXT";

using patientcall::SMeditecPlayer;

std::string Ansi(const std::string& utf8) { return support::Utf8ToAnsi(utf8); }
std::string Utf8(const std::string& ansi) { return support::AnsiToUtf8(ansi); }

// One line per player: index, name, location and key, tab-separated and converted to UTF-8.
int Players(const std::string& scope) {
  for (const auto& p : patientcall::ReadPlayerList(scope, false))
    std::cout << p.index << '\t' << Utf8(p.name) << '\t' << Utf8(p.location) << '\t' << Utf8(p.key) << '\n';
  return kExitOk;
}

// Replaces the entry at `index`, or appends it when `index` is the list's length.
int Set(const std::string& scope, int index, const std::vector<std::string>& args) {
  // args holds "set SCOPE INDEX NAME LOCATION KEY", so args[3] to args[5] are the name, location
  // and key.
  SMeditecPlayer player{Ansi(args[3]), Ansi(args[4]), Ansi(args[5]), index};
  // AllEmpty decides; a single non-empty field is enough to store the entry.
  if (player.AllEmpty()) return UsageError("patientcall: set needs a name, a location or a key");
  if (auto st = patientcall::SetPlayer(scope, index, player); !st) return Failure("patientcall: " + st.error().message);
  return kExitOk;
}

int Delete(const std::string& scope, int index) {
  if (auto st = patientcall::DeletePlayer(scope, index); !st) return Failure("patientcall: " + st.error().message);
  return kExitOk;
}

int Send(const std::string& scope, int index, const std::string& text) {
  CMeditecConnect connect;
  const bool sent = patientcall::RufePatient(connect, scope, index, text);
  // A failed call is also reported through HaltE before the false line is printed.
  if (!sent) HaltE("Fehler", "Die Nachricht konnte nicht zugestellt werden.");
  std::cout << (sent ? "true" : "false") << '\n';
  return sent ? kExitOk : kExitFailed;
}

int Run(const std::vector<std::string>& args) {
  if (args.size() < 2) return UsageError(kUsage);
  const std::string& verb = args[0];
  // want is the exact argument count for each verb, with 0 for an unknown verb; for example
  // "delete SCOPE 3" needs 3.
  const size_t want = verb == "players" ? 2 : verb == "set" ? 6 : verb == "delete" ? 3 : verb == "send" ? 4 : 0;
  if (want == 0 || args.size() != want) return UsageError(kUsage);
  const std::string scope = Ansi(args[1]);
  std::optional<std::int64_t> index;
  // Only set, delete and send carry INDEX. It is parsed within 0..kMaxPlayerIndex before the
  // database opens, so a bad index never opens it.
  if (want > 2 && !(index = support::ParseInteger(args[2], 0, patientcall::kMaxPlayerIndex)))
    return UsageError("patientcall: INDEX must be a number from 0 to 999: " + args[2]);
  if (!OpenPracticeDatabase("patientcall")) return kExitFailed;
  if (verb == "players") return Players(scope);
  if (verb == "set") return Set(scope, static_cast<int>(*index), args);
  if (verb == "delete") return Delete(scope, static_cast<int>(*index));
  // Only send is left at this point; args[3] is its TEXT.
  return Send(scope, static_cast<int>(*index), Ansi(args[3]));
}

}  // namespace
}  // namespace cli

MOX_CLI_COMMAND("patientcall", "patientcall players SCOPE|set SCOPE INDEX NAME LOCATION KEY|delete SCOPE INDEX|send SCOPE INDEX TEXT",
                cli::Run);
