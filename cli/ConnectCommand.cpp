// moxfremd connect ...: the vendor cloud connector (CKeltoConnect) through the
// connect manager of the root's platform client. Passwords are read from a
// file or standard input, never from the command line; secrets (passwords,
// super PINs, the activation key) are shown only with --show-secrets.
#include <algorithm>
#include <fstream>
#include <iostream>

#include "Command.h"
#include "host/records/KtDatabase.h"
#include "moxfremd/KeltoConnect.h"
#include "support/CodePage.h"

namespace cli {
namespace {

// Usage text for every malformed connect call; UsageFormsOf also splits it into the command's help
// forms, so a new verb needs its form added here.
constexpr const char* kUsage =
    "connect: usage: moxfremd connect login KELTOID USER [--password-file FILE] | logout | user | assign SERVICE | "
    "assigned SERVICE | secure-mail | start [--async] | register-dentist FIRST LAST EMAIL [--show-secrets] | "
    "register-organization NAME EMAIL [--show-secrets] | activation-key [--show-secrets] | vantrix register NUMBER | "
    "vantrix registered|state|ping|setup-count|software|show-client|show-settings|show-history | "
    "vantrix configure SEARCH(true|false) DOWNLOAD(true|false) | vantrix installation-state PRODUCT VERSION STATE";

// Command-line words arrive as UTF-8 and are converted to the ANSI code page before any
// user-supplied text is handed to CKeltoConnect.
std::string In(const std::string& utf8) { return support::Utf8ToAnsi(utf8); }

// Turns the connector's boolean into an exit status. On failure it prints "connect: " with the
// connector's error, or a generic refusal when no error text came back, as with Logout and
// AssignService, which report none.
int Done(bool ok, const std::string& error = {}) {
  if (ok) return kExitOk;
  return Failure("connect: " + (error.empty() ? std::string("the connect manager refused") : LineField(error)));
}

// Secrets are printed only when asked for; otherwise a fixed six-asterisk mask hides even their
// length.
std::string Secret(const std::string& value, bool show) { return show ? LineField(value) : "******"; }

// Reads only the first line, from FILE or from standard input when no file is named. A trailing CR
// is dropped so a CRLF file gives the same password. It returns false when the file cannot be
// opened or no line can be read, as on empty input; an empty line is still accepted.
bool ReadPassword(const std::string& file, std::string& password) {
  std::ifstream fileIn;
  if (!file.empty()) {
    fileIn.open(file);
    if (!fileIn) return false;
  }
  std::istream& in = file.empty() ? std::cin : fileIn;
  if (!std::getline(in, password)) return false;
  if (!password.empty() && password.back() == '\r') password.pop_back();
  password = In(password);
  return true;
}

// Takes the flag out of args; whether it was there.
bool TakeFlag(std::vector<std::string>& args, const char* flag) {
  auto it = std::find(args.begin(), args.end(), flag);
  if (it == args.end()) return false;
  args.erase(it);
  return true;
}

// args still starts with "login". --password-file FILE may stand anywhere and both words are
// removed first. For example, login K1 --password-file p.txt u leaves login K1 u, which is three
// words. A trailing --password-file with no FILE is a usage error.
int Login(std::vector<std::string> args) {
  std::string file;
  if (auto it = std::find(args.begin(), args.end(), "--password-file"); it != args.end()) {
    if (it + 1 == args.end()) return UsageError(kUsage);
    file = *(it + 1);
    args.erase(it, it + 2);
  }
  if (args.size() != 3) return UsageError(kUsage);
  std::string password;
  if (!ReadPassword(file, password)) return Failure("connect: no password read" + (file.empty() ? "" : " from " + file));
  CKeltoConnect kc;
  bool ok = kc.Login(In(args[1]), In(args[2]), password);
  // login= is printed whether or not the login succeeded; the exit status comes from Done.
  std::cout << "login=" << (ok ? "true" : "false") << "\n";
  return Done(ok);
}

// --show-secrets is removed first, so it may stand anywhere. A dentist needs the verb plus FIRST
// LAST EMAIL (four words); an organization needs the verb plus NAME EMAIL (three). Credentials are
// printed only on success, and only the password and super PIN are masked.
int Register(std::vector<std::string> args, bool dentist) {
  bool show = TakeFlag(args, "--show-secrets");
  if (args.size() != (dentist ? 4u : 3u)) return UsageError(kUsage);
  CKeltoConnect kc;
  SKeltoCredentials c;
  bool ok = dentist ? kc.RegisterDentist(In(args[1]), In(args[2]), In(args[3]), c)
                    : kc.RegisterOrganization(In(args[1]), In(args[2]), c);
  if (!ok) return Done(false);
  std::cout << "keltonumber=" << LineField(c.m_KeltoNumber) << "\nusername=" << LineField(c.m_UserName)
            << "\npassword=" << Secret(c.m_Password, show) << "\nsuperpin=" << Secret(c.m_SuperPin, show) << "\n";
  return kExitOk;
}

// args[0] is "vantrix" and the verb is args[1]. Verbs with operands are matched first with exact
// word counts; every other verb must stand alone. With a wrong count, "vantrix register" passes
// the two-word check but matches no verb and ends in the usage error.
int Vantrix(const std::vector<std::string>& args) {
  const std::string verb = args.size() > 1 ? args[1] : "";
  CKeltoConnect kc;
  std::string error;
  if (verb == "register" && args.size() == 3) {
    std::string device, customer;
    bool ok = kc.VantrixRegister(In(args[2]), device, customer, error);
    if (ok) std::cout << "deviceId=" << LineField(device) << "\ncustomerId=" << LineField(customer) << "\n";
    return Done(ok, error);
  }
  if (verb == "configure" && args.size() == 4) {
    // Only "true", "1" and "on" count as true; any other word, "yes" included, becomes false
    // rather than an error.
    auto flag = [](const std::string& s) { return s == "true" || s == "1" || s == "on"; };
    return Done(kc.VantrixConfigure(flag(args[2]), flag(args[3]), error), error);
  }
  if (verb == "installation-state" && args.size() == 5)
    return Done(kc.VantrixSetInstallationState(In(args[2]), In(args[3]), In(args[4]), error), error);
  if (args.size() != 2) return UsageError(kUsage);
  bool flag = false;
  if (verb == "registered") {
    bool ok = kc.VantrixIsCustomerRegistered(flag, error);
    if (ok) std::cout << "registered=" << (flag ? "true" : "false") << "\n";
    return Done(ok, error);
  }
  if (verb == "ping") {
    bool ok = kc.VantrixPingBackend(flag, error);
    if (ok) std::cout << "reachable=" << (flag ? "true" : "false") << "\n";
    return Done(ok, error);
  }
  if (verb == "setup-count") {
    int count = 0;
    bool ok = kc.VantrixGetSetupAvailable(count, error);
    if (ok) std::cout << "count=" << count << "\n";
    return Done(ok, error);
  }
  if (verb == "state") {
    bool ok = kc.VantrixGetPluginState(error);
    // "failed" is printed as the state, and Done then reports the connector's error.
    std::cout << "state=" << (ok ? "INITIALIZED" : "failed") << "\n";
    return Done(ok, error);
  }
  if (verb == "software") return Done(kc.VantrixSetSoftware(error), error);
  if (verb == "show-client") return Done(kc.VantrixShowVantrixClient(error), error);
  if (verb == "show-settings") return Done(kc.VantrixShowSettings(error), error);
  if (verb == "show-history") return Done(kc.VantrixShowHistory(error), error);
  return UsageError(kUsage);
}

// The input is copied because TakeFlag removes flags from the vector. The practice database is
// opened before any verb only when it exists, so a root without one can still use the connector;
// an existing database that fails to open stops the command.
int Connect(const std::vector<std::string>& input) {
  std::vector<std::string> args = input;
  const std::string verb = args.empty() ? "" : args[0];
  // The login sends the workstation number; the customer id lives in the parameter pool.
  if (!OpenPracticeDatabaseIfPresent("connect")) return kExitFailed;
  if (verb == "login") return Login(args);
  if (verb == "register-dentist") return Register(args, true);
  if (verb == "register-organization") return Register(args, false);
  if (verb == "vantrix") return Vantrix(args);
  if (verb == "activation-key") {
    bool show = TakeFlag(args, "--show-secrets");
    if (args.size() != 1) return UsageError(kUsage);
    std::string key, error;
    bool ok = CKeltoConnect().GetActivationKey(key, error);
    if (ok) std::cout << "activation-key=" << Secret(key, show) << "\n";
    return Done(ok, error);
  }
  if (verb == "start") {
    bool async = TakeFlag(args, "--async");
    if (args.size() != 1) return UsageError(kUsage);
    CKeltoConnect kc;
    std::string error;
    bool ok = async ? kc.StartInstanceASync(error) : kc.StartInstance(error);
    std::cout << "started=" << (ok ? "true" : "false") << "\n";
    return Done(ok, error);
  }
  // "assigned" is a query, so a false answer is printed and still exits OK; only a refused
  // "assign" fails.
  if ((verb == "assign" || verb == "assigned") && args.size() == 2) {
    CKeltoConnect kc;
    bool ok = verb == "assign" ? kc.AssignService(In(args[1])) : kc.IsServiceAssigned(In(args[1]));
    std::cout << verb << "=" << (ok ? "true" : "false") << "\n";
    return verb == "assign" ? Done(ok) : kExitOk;
  }
  // The remaining verbs take no further words.
  if (args.size() != 1) return UsageError(kUsage);
  CKeltoConnect kc;
  if (verb == "logout") return Done(kc.Logout());
  if (verb == "user") {
    std::string number;
    bool ok = kc.GetCurrentLoggedInUser(number);
    if (ok) std::cout << "keltonumber=" << LineField(number) << "\n";
    return Done(ok, ok ? "" : "nobody is logged in");
  }
  if (verb == "secure-mail") {
    bool ok = kc.AssignSecureMailService();
    std::cout << "secure-mail=" << (ok ? "true" : "false") << "\n";
    return Done(ok, ok ? "" : "the secure-mail service did not become ready");
  }
  return UsageError(kUsage);
}

}  // namespace

// Registers the command with its one-line synopsis; the help forms come from kUsage.
MOX_CLI_COMMAND("connect",
                "connect login|logout|user|assign|assigned|secure-mail|start|register-dentist|register-organization|"
                "activation-key|vantrix   the vendor cloud connector",
                Connect, [] { return UsageFormsOf("connect", kUsage); });

}  // namespace cli
