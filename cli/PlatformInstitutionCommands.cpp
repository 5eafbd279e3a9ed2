// moxfremd platform feature|activate|admin|consultation|pending-consultations|configure|
// appurl|roles|prouser|tavrosync: the institution's operations on the
// platform, one subcommand each, printing name=value lines.
//
// Passwords are never taken from the command line (other users see it in
// the process list): --password-stdin reads the first line of the standard
// input. A URL the platform answers is shown with that password masked.
#include <algorithm>
#include <iostream>

#include "Command.h"
#include "PlatformCommand.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZAdr.h"
#include "moxfremd/MoxQuilon.h"
#include "support/CodePage.h"

namespace cli::platform {

// Joined into the platform's own usage text and printed by Usage() below.
const char* const kInstitutionUsage =
    "feature NAME | activate | admin | consultation | pending-consultations | configure | "
    "appurl [--app ecalendar|webedition] [--purpose TEXT] [--user NAME] [--password-stdin] | roles | "
    "prouser USER --password-stdin [--physician] [--role ROLE]... [--address ADRNR] | tavrosync";

namespace {

std::string Ansi(const std::string& utf8) { return support::Utf8ToAnsi(utf8); }
const char* Bool(bool b) { return b ? "true" : "false"; }

int Usage() { return UsageError(std::string("platform: usage: moxfremd platform ") + kInstitutionUsage); }

// The first line of the standard input, without its line end.
bool ReadPassword(std::string& password) {
  std::string line;
  if (!std::getline(std::cin, line)) return false;
  // A trailing CR from a Windows line end is dropped. An empty line still returns true, with an
  // empty password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  password = Ansi(line);
  return true;
}

// Options of the form --name VALUE and --flag; false on anything else.
struct Options {
  // Pairs in the order given, so options such as --role may repeat; Value returns the first match,
  // or empty when absent.
  std::vector<std::pair<std::string, std::string>> values;
  std::vector<std::string> flags;
  // Positional arguments, such as USER for prouser.
  std::vector<std::string> words;
  std::string Value(const std::string& name) const {
    for (const auto& [n, v] : values)
      if (n == name) return v;
    return {};
  }
  bool Flag(const std::string& name) const { return std::find(flags.begin(), flags.end(), name) != flags.end(); }
};

// Scans from args[1], since args[0] is the verb. A valued option without its value, or any
// unlisted "--" word, fails. For "prouser bob --role a --role b" this gives words {bob} and two
// --role values.
bool Parse(const std::vector<std::string>& args, const std::vector<std::string>& valued,
           const std::vector<std::string>& flags, Options& out) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (std::find(valued.begin(), valued.end(), a) != valued.end()) {
      if (i + 1 >= args.size()) return false;
      out.values.emplace_back(a, args[++i]);
    } else if (std::find(flags.begin(), flags.end(), a) != flags.end()) {
      out.flags.push_back(a);
    } else if (a.starts_with("--")) {
      return false;
    } else {
      out.words.push_back(a);
    }
  }
  return true;
}

int Feature(const std::vector<std::string>& args) {
  if (args.size() != 2) return Usage();
  // The name is decoded before connecting, so an unknown feature never opens the database.
  const QuilonFeatureId feature = CMoxQuilon::DecodeFeatureId(args[1]);
  if (feature == eQlFeatureUnknown) return UsageError("platform feature: unknown feature '" + args[1] + "'");
  CMoxQuilon quilon;
  if (!Connector(quilon, "feature")) return kExitFailed;
  QuilonNetworkStatus status = eQlStatusUnknown;
  bool active = false;
  SQuilonError error = quilon.GetFeatureStatusOfInstitution(feature, status, active);
  // The three lines are printed even when the query failed; Report then prints the error and
  // decides the exit code.
  std::cout << "feature=" << CMoxQuilon::FeatureName(feature) << "\nstatus=" << QuilonStatusWord(status)
            << "\nactive=" << Bool(active) << "\n";
  return Report(error);
}

int Activate() {
  CMoxQuilon quilon;
  if (!Connector(quilon, "activate")) return kExitFailed;
  SQuilonError error = quilon.ActivateInstitution();
  // Shows false when the call failed; Report then prints the error and exits failed. The plain
  // commands below follow the same pattern.
  std::cout << "activated=" << Bool(error.IsOK()) << "\n";
  return Report(error);
}

// The administration console: its address is opened with the workstation's
// opener for web addresses.
int Admin() {
  CMoxQuilon quilon;
  if (!Connector(quilon, "admin")) return kExitFailed;
  SQuilonError error = quilon.StartEsAdmin();
  std::cout << "opened=" << Bool(error.IsOK()) << "\n";
  return Report(error);
}

int Consultation() {
  CMoxQuilon quilon;
  if (!Connector(quilon, "consultation")) return kExitFailed;
  SQuilonError error = quilon.ShowConsultationClient();
  std::cout << "shown=" << Bool(error.IsOK()) << "\n";
  return Report(error);
}

int Pending() {
  CMoxQuilon quilon;
  if (!Connector(quilon, "pending-consultations")) return kExitFailed;
  int count = 0;
  SQuilonError error = quilon.GetPendingConsultationRequestCount(count);
  std::cout << "count=" << count << "\n";
  return Report(error);
}

int Configure() {
  CMoxQuilon quilon;
  if (!Connector(quilon, "configure")) return kExitFailed;
  SQuilonError error = quilon.EditConfiguration();
  std::cout << "sent=" << Bool(error.IsOK()) << "\n";
  return Report(error);
}

int AppUrl(const std::vector<std::string>& args) {
  Options o;
  // Any positional word is a usage error. The app defaults to ecalendar when --app is absent.
  if (!Parse(args, {"--app", "--purpose", "--user"}, {"--password-stdin"}, o) || !o.words.empty()) return Usage();
  QuilonAppId app = eQlAppECalendar;
  if (const std::string name = o.Value("--app"); name == "webedition") app = eQlAppWebEdition;
  else if (!name.empty() && name != "ecalendar") return UsageError("platform appurl: unknown app '" + name + "'");
  std::string password;
  // The password is read before connecting, so a missing input line never opens the database.
  if (o.Flag("--password-stdin") && !ReadPassword(password))
    return UsageError("platform appurl: --password-stdin: no line on the standard input");
  CMoxQuilon quilon;
  if (!Connector(quilon, "appurl")) return kExitFailed;
  std::string url;
  SQuilonError error = quilon.GetAppUrl(app, Ansi(o.Value("--purpose")), Ansi(o.Value("--user")), password, url);
  // Masks every occurrence of the password; the search resumes at at + 6, just past the
  // six-character mask. With password "pw", "a=pw&b=pw" becomes "a=******&b=******".
  if (!password.empty())
    for (auto at = url.find(password); at != std::string::npos; at = url.find(password, at + 6))
      url.replace(at, password.size(), "******");
  std::cout << "url=" << LineField(url) << "\n";
  return Report(error);
}

int Roles() {
  CMoxQuilon quilon;
  if (!Connector(quilon, "roles")) return kExitFailed;
  std::vector<std::string> roles;
  SQuilonError error = quilon.GetProUserRoles(roles);
  for (const auto& role : roles) std::cout << "role=" << LineField(role) << "\n";
  return Report(error);
}

// A professional user of the platform; --address names the address record
// (CZAdr) whose person it is, e.g. a dentist's "PERS-Z01".
int ProUser(const std::vector<std::string>& args) {
  Options o;
  // Exactly one positional USER is required. The password must come on standard input and must not
  // be empty.
  if (!Parse(args, {"--role", "--address"}, {"--physician", "--password-stdin"}, o) || o.words.size() != 1)
    return Usage();
  if (!o.Flag("--password-stdin")) return UsageError("platform prouser: the password comes with --password-stdin");
  std::string password;
  if (!ReadPassword(password) || password.empty())
    return UsageError("platform prouser: --password-stdin: no password on the standard input");
  std::vector<std::string> roles;
  // Every --role is passed in the order given.
  for (const auto& [name, value] : o.values)
    if (name == "--role") roles.push_back(Ansi(value));
  CMoxQuilon quilon;
  if (!Connector(quilon, "prouser")) return kExitFailed;
  CZAdr address(dbDatabaseRO);
  const bool withAddress = !o.Value("--address").empty();
  // The --address record is looked up before creating the user; an unknown address fails without
  // calling the platform.
  if (withAddress) {
    address.ClearAll();
    address.m_AdrNr = Ansi(o.Value("--address"));
    if (address.GetByK1() != kKtOk) return Failure("platform prouser: no address " + o.Value("--address"));
  }
  std::string id;
  // The address record is passed only when --address was given, otherwise null.
  SQuilonError error = quilon.CreateProUser(Ansi(o.words[0]), password, o.Flag("--physician"),
                                            withAddress ? &address : nullptr, roles, id);
  std::cout << "prouserid=" << LineField(id) << "\n";
  return Report(error);
}

int TavroSync() {
  CMoxQuilon quilon;
  if (!Connector(quilon, "tavrosync")) return kExitFailed;
  // Makes no platform call and has no error record, so it exits OK once connected.
  std::cout << "tavrosync=" << Bool(quilon.HasTavroSync()) << "\n";
  return kExitOk;
}

}  // namespace

// feature, appurl and prouser check their own arguments; the plain verbs need the verb alone.
// nullopt for any other verb lets RunPlatform go on to its own verbs.
std::optional<int> RunInstitutionCommand(const std::vector<std::string>& args) {
  const std::string verb = args.empty() ? "" : args[0];
  if (verb == "feature") return Feature(args);
  if (verb == "appurl") return AppUrl(args);
  if (verb == "prouser") return ProUser(args);
  int (*plain)() = verb == "activate"       ? Activate
                   : verb == "admin"        ? Admin
                   : verb == "consultation" ? Consultation
                   : verb == "pending-consultations" ? Pending
                   : verb == "configure"    ? Configure
                   : verb == "roles"        ? Roles
                   : verb == "tavrosync"    ? TavroSync
                                            : nullptr;
  if (!plain) return std::nullopt;
  if (args.size() != 1) return Usage();
  return plain();
}

}  // namespace cli::platform
