// The connect manager ("connectmanager") and the services behind it
// ("host:connect"), answered from state of their own: registered users with
// generated Kelto numbers and credentials, the login, assigned services (the
// kind-13 callback follows a login that asked for it and every assignment),
// the secure-mail configuration and sent mails (attachments copied into
// DIR/mails/<mail id>/), activation keys, the update service's registration,
// plug-in state, installation states and settings.
//
// DIR/connect.json changes its behaviour (read for every command):
//   {"initializingRounds": 3}   the plug-in answers INITIALIZING 3 more times (-1: for ever)
//   {"pluginState": "ERROR"}    the plug-in's state after initialising
//   {"noServicesCallback": true}  the kind-13 callback never comes
//   {"setupCount": 2}           setups available
// Error codes for any command come from faults.json (SimSupport.h).
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

#include "SimCommands.h"

namespace quilonsim {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The two addresses registered below: the manager itself and the services behind it.
constexpr const char* kManager = "connectmanager";
constexpr const char* kServices = "host:connect";
// Ensure runs these statements one by one, split at each ';'. The whitespace after the last ';' is
// dropped.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS kuser(keltonumber TEXT PRIMARY KEY, username TEXT NOT NULL, password TEXT NOT NULL,
  superpin TEXT NOT NULL, email TEXT NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS kservice(keltonumber TEXT NOT NULL, name TEXT NOT NULL, PRIMARY KEY(keltonumber, name));
CREATE TABLE IF NOT EXISTS kmail(id TEXT PRIMARY KEY, sender TEXT NOT NULL, receivers TEXT NOT NULL,
  subject TEXT NOT NULL, content TEXT NOT NULL, attachments TEXT NOT NULL, direct TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS kinstallation(productname TEXT NOT NULL, productversion TEXT NOT NULL, state TEXT NOT NULL,
  PRIMARY KEY(productname, productversion));
)";

// A missing, unparsable or non-object file yields an empty object, so every value() below falls
// back to its default.
json Settings(const Context& c) {
  std::ifstream in(c.folder / "connect.json");
  json j = in ? json::parse(in, nullptr, false) : json::object();
  return j.is_object() ? j : json::object();
}

// Each character is picked from the alphabet by a random_device draw modulo the alphabet's length.
std::string Random(const char* alphabet, int count) {
  static std::random_device device;
  std::string s;
  std::string_view a(alphabet);
  for (int i = 0; i < count; ++i) s += a[device() % a.size()];
  return s;
}

// Replaces any pairs already set, so an error answer carries only these four.
void Error(WireAnswer& a, const std::string& code, const std::string& message) {
  a.pairs = {{"result", "false"}, {"isError", "true"}, {"errorCode", code}, {"errorMessage", message}};
}

// Creates the tables at most once per process, on the first command that calls it. Handlers that
// read or write kuser, kservice, kmail or kinstallation reach it directly or through LoggedIn.
void Ensure(Context& c) {
  static bool made = false;  // one state per process
  if (made) return;
  made = true;
  for (std::string_view rest = kSchema; !rest.empty();) {
    auto end = rest.find(';');
    // Text after the last ';' is not executed.
    if (end == std::string_view::npos) break;
    c.state.Exec(std::string(rest.substr(0, end)));
    rest.remove_prefix(end + 1);
  }
}

// The logged-in Kelto number, kept as metadata; empty means nobody is logged in.
std::string User(Context& c) { return c.state.Meta("connect:login"); }

// Looks the service up for the current login, so with nobody logged in it finds nothing.
bool Assigned(Context& c, const std::string& service) {
  return c.state.First("SELECT 1 AS x FROM kservice WHERE keltonumber = ? AND name = ?", {User(c), service}).has_value();
}

void ServicesReady(Context& c) {
  // Queues the kind-13 "initialized" callback unless connect.json suppresses it.
  if (!Settings(c).value("noServicesCallback", false)) c.events.Push({"callback", "", 13, "initialized", 0});
}

// A handler that needs a logged-in user (and, with `service`, that service).
Handler LoggedIn(Handler handler, std::string service = {}) {
  // Checks run in order: tables, then login (401), then the named service (403), and only then the
  // wrapped handler.
  return [handler, service](Context& c, const WireCommand& cmd, WireAnswer& a) {
    Ensure(c);
    if (User(c).empty()) return Error(a, "401", "Nicht angemeldet");
    if (!service.empty() && !Assigned(c, service)) return Error(a, "403", "Dienst " + service + " nicht zugewiesen");
    handler(c, cmd, a);
  };
}

// The Windows path of an attachment, mapped by the workstation root's rule:
// MOXFREMD_ROOT, or the folder above the simulator folder's "drive_x".
fs::path Native(const Context& c, const std::string& path) {
  // Anything not starting with a drive letter and colon is returned unchanged.
  if (path.size() < 3 || path[1] != ':') return path;
  fs::path root;
  if (const char* env = std::getenv("MOXFREMD_ROOT")) root = env;
  // Without MOXFREMD_ROOT, walks up from the simulator folder to the first component starting with
  // "drive_" and takes its parent. If none is found, root stays empty and the result is relative.
  for (fs::path p = fs::absolute(c.folder); root.empty() && p.has_relative_path(); p = p.parent_path())
    if (p.filename().string().rfind("drive_", 0) == 0) root = p.parent_path();
  std::string rest = path.substr(3);
  for (char& ch : rest)
    if (ch == '\\') ch = '/';
  // For example, C:\x\y.pdf becomes root/drive_c/x/y.pdf: the first three characters are dropped,
  // backslashes become slashes, and the lower-cased drive letter names the folder.
  return root / ("drive_" + std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(path[0]))))) / rest;
}

// Number, user name and password must all match one registered user.
void Login(Context& c, const WireCommand& cmd, WireAnswer& a) {
  Ensure(c);
  auto user = c.state.First("SELECT keltonumber FROM kuser WHERE keltonumber = ? AND username = ? AND password = ?",
                            {Param(cmd, "keltoid"), Param(cmd, "username"), Param(cmd, "password")});
  if (!user) return Error(a, "401", "Anmeldung fehlgeschlagen");
  c.state.SetMeta("connect:login", (*user)["keltonumber"]);
  // The resource is stored but read by none of these handlers.
  c.state.SetMeta("connect:resource", Param(cmd, "resource"));
  // A services registration made while logged out fires its callback now, once, and the request is
  // then cleared.
  if (c.state.Meta("connect:wantsInit") == "1") {
    c.state.SetMeta("connect:wantsInit", "");
    ServicesReady(c);
  }
  a.pairs = {{"result", "true"}};
}

// The e-mail doubles as the user name, so a second registration with the same address gets 409.
void Register(Context& c, const WireCommand& cmd, WireAnswer& a) {
  Ensure(c);
  std::string email = Param(cmd, "email");
  if (email.find('@') == std::string::npos) return Error(a, "200", "E-Mail-Adresse fehlt oder ist ungueltig");
  if (c.state.First("SELECT 1 AS x FROM kuser WHERE username = ?", {email}))
    return Error(a, "409", "Benutzer ist bereits registriert");
  std::string number = "K" + Random("0123456789", 8);
  // The password alphabet leaves out I, O, l, 0 and 1.
  std::string password = Random("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789", 16);
  std::string pin = Random("0123456789", 8);
  // Organisations are named by "name", everyone else by first and last name joined with a blank.
  std::string name = Param(cmd, "registrationType") == "DIS_ORGANIZATION_REGISTRATION"
                         ? Param(cmd, "name")
                         : Param(cmd, "firstname") + " " + Param(cmd, "lastname");
  c.state.Exec("INSERT INTO kuser(keltonumber, username, password, superpin, email, name, type) VALUES(?, ?, ?, ?, ?, ?, ?)",
               {number, email, password, pin, email, name, Param(cmd, "registrationType")});
  a.pairs = {{"keltonumber", number}, {"superpin", pin}, {"username", email}, {"password", password}, {"result", "true"}};
}

// Only the first call per state succeeds; nothing here clears the flag, so later calls get -99011.
void StartInstance(Context& c, const WireCommand&, WireAnswer& a) {
  if (c.state.Meta("connect:started") == "1") return Error(a, "-99011", "Die Instanz laeuft bereits");
  c.state.SetMeta("connect:started", "1");
  a.pairs = {{"result", "true"}};
}

// Only the login is cleared; assignments, keys and mail settings stay.
void Logout(Context& c, const WireCommand&, WireAnswer& a) {
  c.state.SetMeta("connect:login", "");
  a.pairs = {{"result", "true"}};
}

// INSERT OR IGNORE makes a repeated assignment harmless, yet each call, repeat or not, queues the
// callback again.
void Assign(Context& c, const WireCommand& cmd, WireAnswer& a) {
  std::string service = Param(cmd, "servicename");
  if (service.empty()) return Error(a, "400", "Dienstname fehlt");
  c.state.Exec("INSERT OR IGNORE INTO kservice(keltonumber, name) VALUES(?, ?)", {User(c), service});
  ServicesReady(c);
  a.pairs = {{"result", "true"}};
}

void IsAssigned(Context& c, const WireCommand& cmd, WireAnswer& a) {
  a.pairs = {{"result", Assigned(c, Param(cmd, "servicename")) ? "true" : "false"}};
}

// Not wrapped in LoggedIn, so with nobody logged in it answers "false" with an empty number
// instead of an error.
void CurrentUser(Context& c, const WireCommand&, WireAnswer& a) {
  Ensure(c);
  std::string user = User(c);
  a.pairs = {{"result", user.empty() ? "false" : "true"}, {"keltonumber", user}};
}

// Stores each of the six settings under a "mail:" key; the configured flag is what SendMail
// checks.
void Configure(Context& c, const WireCommand& cmd, WireAnswer& a) {
  // The password is taken, never kept.
  for (const char* key : {"eMail", "username", "useKeltoConnectSMTP", "servername", "port", "description"})
    c.state.SetMeta(std::string("mail:") + key, Param(cmd, key));
  c.state.SetMeta("mail:configured", "1");
  a.pairs = {{"result", "true"}};
}

// Attachments are copied into a fresh DIR/mails/<id>/ before the row is written. Attachments with
// the same file name overwrite one another there.
void SendMail(Context& c, const WireCommand& cmd, WireAnswer& a) {
  if (c.state.Meta("mail:configured") != "1") return Error(a, "412", "Secure Mail ist nicht konfiguriert");
  std::string id = c.NewId("MAIL-");
  fs::path box = c.folder / "mails" / id;
  std::error_code ec;
  fs::create_directories(box, ec);
  json attachments = json::array();
  for (const auto& path : AllOf(cmd, "attachmentPath")) {
    fs::path source = Native(c, path);
    // One unreadable attachment removes the whole mail folder, and no kmail row is written.
    if (!fs::copy_file(source, box / source.filename(), fs::copy_options::overwrite_existing, ec)) {
      fs::remove_all(box, ec);
      return Error(a, "3", "Anhang nicht lesbar: " + path);
    }
    attachments.push_back(source.filename().string());
  }
  // To and Cc receivers are stored together as one JSON array, To first.
  json receivers = AllOf(cmd, "receiverEmail");
  for (const auto& cc : AllOf(cmd, "receiverEmailCc")) receivers.push_back(cc);
  c.state.Exec("INSERT INTO kmail(id, sender, receivers, subject, content, attachments, direct) VALUES(?, ?, ?, ?, ?, ?, ?)",
               {id, User(c), receivers.dump(), Param(cmd, "subject"), Param(cmd, "content"), attachments.dump(),
                Param(cmd, "directDelivery")});
  a.pairs = {{"mailid", id}};
}

// One key per Kelto number, made on the first request and returned unchanged afterwards.
void ActivationKey(Context& c, const WireCommand&, WireAnswer& a) {
  std::string key = c.state.Meta("tavro:key:" + User(c));
  if (key.empty()) c.state.SetMeta("tavro:key:" + User(c), key = Random("ABCDEFGHJKLMNPQRSTUVWXYZ23456789", 20));
  a.pairs = {{"result", key}};
}

void VantrixRegister(Context& c, const WireCommand& cmd, WireAnswer& a) {
  std::string sap = Param(cmd, "sapId");
  // Exactly ten ASCII digits; for example, "0123456789" makes customer "CU0123456789".
  bool digits = sap.size() == 10 && sap.find_first_not_of("0123456789") == std::string::npos;
  if (!digits) return Error(a, "200", "sapId muss zehn Ziffern haben");
  std::string device = c.state.Meta("vantrix:device");
  // The device id is generated once and kept across re-registrations, while the customer id
  // follows the latest sapId.
  if (device.empty()) c.state.SetMeta("vantrix:device", device = c.NewId("DEV-"));
  c.state.SetMeta("vantrix:customer", "CU" + sap);
  a.pairs = {{"deviceId", device}, {"customerId", "CU" + sap}};
}

// Registration is known only by a non-empty customer id.
bool Registered(Context& c) { return !c.state.Meta("vantrix:customer").empty(); }

// Both values are stored as given; success leaves the answer empty.
void VantrixConfigure(Context& c, const WireCommand& cmd, WireAnswer& a) {
  if (!Registered(c)) return Error(a, "300", "Nicht beim Update-Dienst registriert");
  c.state.SetMeta("vantrix:autoupdatesearch", Param(cmd, "autoupdatesearch"));
  c.state.SetMeta("vantrix:autoDownload", Param(cmd, "autoDownload"));
}

void VantrixSoftware(Context& c, const WireCommand& cmd, WireAnswer& a) {
  if (!Registered(c)) return Error(a, "300", "Nicht beim Update-Dienst registriert");
  c.state.SetMeta("vantrix:software", Any(cmd, "productname") + " " + Any(cmd, "productversion"));
}

// The same state set twice in a row for a product and version gets -91750; a different state
// replaces the old one.
void InstallationState(Context& c, const WireCommand& cmd, WireAnswer& a) {
  Ensure(c);
  std::vector<std::string> key = {Param(cmd, "productname"), Param(cmd, "productversion")};
  auto row = c.state.First("SELECT state FROM kinstallation WHERE productname = ? AND productversion = ?", key);
  if (row && (*row)["state"] == Param(cmd, "state")) return Error(a, "-91750", "Status ist bereits gesetzt");
  c.state.Exec("INSERT OR REPLACE INTO kinstallation(productname, productversion, state) VALUES(?, ?, ?)",
               {key[0], key[1], Param(cmd, "state")});
}

// Counts every call in "vantrix:asked". With initializingRounds 3, calls one to three (asked 0, 1,
// 2) answer INITIALIZING and the fourth gives pluginState. The counter is never reset here, so
// raising the rounds later only delays calls still below the new count.
void PluginState(Context& c, const WireCommand&, WireAnswer& a) {
  json s = Settings(c);
  long rounds = s.value("initializingRounds", 0L);
  long asked = std::atol(c.state.Meta("vantrix:asked").c_str());
  c.state.SetMeta("vantrix:asked", std::to_string(asked + 1));
  // void(...) lets the assignment serve as the return of a void function.
  if (rounds < 0 || asked < rounds) return void(a.pairs = {{"state", "INITIALIZING"}});
  std::string state = s.value("pluginState", std::string("INITIALIZED"));
  a.pairs = {{"state", state}};
  if (state == "ERROR") a.pairs.push_back({"errorMessage", "Das Update-Modul meldet einen Fehler"});
}

// Records that a show or start command came, as a "1" under the key.
void Remember(const char* key, Context& c) { c.state.SetMeta(key, "1"); }

// Logged in, the services are there and say so at once; else after the next login.
void ConnectServices(Context& c, const WireCommand&, WireAnswer&) {
  if (User(c).empty()) c.state.SetMeta("connect:wantsInit", "1");
  else ServicesReady(c);
}

// Manager commands and the Vantrix services work without a login; the other services commands
// require one through LoggedIn.
const HandlerRegistrar g_connect[] = {
    {"relay", "registerConnectServicesInitialized", ConnectServices},
    {kManager, "login", Login},
    {kManager, "setWaitForConnectTimeout",
     [](Context& c, const WireCommand& cmd, WireAnswer&) { c.state.SetMeta("connect:timeout", Param(cmd, "timeout")); }},
    {kManager, "startInstance", StartInstance},
    {kManager, "registerNewUser", Register},
    {kServices, "logout", LoggedIn(Logout)},
    {kServices, "assignService", LoggedIn(Assign)},
    {kServices, "isServiceAssigned", LoggedIn(IsAssigned)},
    {kServices, "getCurrentLoggedInUser", CurrentUser},
    {kServices, "SecureMailClient.startSecureMailClient",
     LoggedIn([](Context& c, const WireCommand&, WireAnswer&) { Remember("mail:clientStarted", c); }, "SecureMailClient")},
    {kServices, "SecureMailClient.setConfiguration", LoggedIn(Configure, "SecureMailClient")},
    {kServices, "SecureMailClient.sendMail", LoggedIn(SendMail, "SecureMailClient")},
    {kServices, "Tavro.getActivationKey", LoggedIn(ActivationKey)},
    {kServices, "Vantrix.register", VantrixRegister},
    {kServices, "Vantrix.isCustomerRegistered",
     [](Context& c, const WireCommand&, WireAnswer& a) { a.pairs = {{"isregistered", Registered(c) ? "true" : "false"}}; }},
    {kServices, "Vantrix.showVantrixClient", [](Context& c, const WireCommand&, WireAnswer&) { Remember("vantrix:shown:client", c); }},
    {kServices, "Vantrix.showSettings", [](Context& c, const WireCommand&, WireAnswer&) { Remember("vantrix:shown:settings", c); }},
    {kServices, "Vantrix.showHistory", [](Context& c, const WireCommand&, WireAnswer&) { Remember("vantrix:shown:history", c); }},
    {kServices, "Vantrix.getSetupAvailable",
     [](Context& c, const WireCommand&, WireAnswer& a) {
       // No setupCount in connect.json means zero setups.
       a.pairs = {{"count", std::to_string(Settings(c).value("setupCount", 0L))}};
     }},
    {kServices, "Vantrix.setInstallationState", InstallationState},
    {kServices, "Vantrix.setSoftware", VantrixSoftware},
    {kServices, "Vantrix.pingBackend", [](Context&, const WireCommand&, WireAnswer& a) { a.pairs = {{"result", "true"}}; }},
    {kServices, "Vantrix.configure", VantrixConfigure},
    {kServices, "Vantrix.getPluginState", PluginState},
};

}  // namespace
}  // namespace quilonsim
