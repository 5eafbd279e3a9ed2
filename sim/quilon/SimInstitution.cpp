// Institution and features, and the relay's own questions ("relay" address).
#include <random>

#include "SimCommands.h"
#include "SimData.h"

namespace quilonsim {
namespace {

constexpr const char* kPlatform = "host:quilon";
// Each new institution gets one row per entry here, NOTJOINED and inactive.
const char* const kFeatures[] = {"EsInvoice", "Appointment", "WebAccess", "TAVRO_PRO_CLOUD"};

// One generator for the process, seeded once from random_device on the first call and shared by
// every caller; each character is random() % 10 as a digit, so count 4 gives four digits such as
// "0739".
std::string Digits(int count) {
  static std::mt19937 random{std::random_device{}()};
  std::string out;
  for (int i = 0; i < count; ++i) out += static_cast<char>('0' + random() % 10);
  return out;
}

// Keyed by the "qlinstitutionuid" parameter through Param, where other handlers read the uid with
// Any.
std::optional<Row> Institution(Context& c, const WireCommand& cmd) {
  return c.state.First("SELECT * FROM institution WHERE uid = ?", {Param(cmd, "qlinstitutionuid")});
}

// The feature's row, matched ignoring case as the platform does.
std::optional<Row> Feature(Context& c, const std::string& uid, const std::string& feature) {
  // COLLATE NOCASE binds to the featureid comparison only; the uid must match exactly.
  return c.state.First("SELECT * FROM feature WHERE uid = ? AND featureid = ? COLLATE NOCASE", {uid, feature});
}

void NetworkStatus(Context& c, const WireCommand& cmd, WireAnswer& a) {
  auto inst = Institution(c, cmd);
  // An unknown institution is answered with NOTEXISTS and a fixed info text rather than an error
  // code.
  a.pairs = {{"statustype", inst ? (*inst)["status"] : "NOTEXISTS"},
             {"infotext", inst ? "Institution " + (*inst)["number"] : "Institution unbekannt"}};
}

void FeatureStatus(Context& c, const WireCommand& cmd, WireAnswer& a) {
  auto row = Feature(c, Param(cmd, "qlinstitutionuid"), Param(cmd, "featureid"));
  // A missing feature row reads as NOTEXISTS and inactive.
  a.pairs = {{"featurestatus", row ? (*row)["status"] : "NOTEXISTS"}, {"active", row ? (*row)["active"] : "false"}};
}

void AllFeatures(Context& c, const WireCommand& cmd, WireAnswer& a) {
  // Rows come in insertion order, which for a created institution is the order of kFeatures.
  for (auto& row : c.state.Query("SELECT * FROM feature WHERE uid = ? ORDER BY rowid", {Any(cmd, "qlinstitutionuid")}))
    a.tree.push_back({"feature", "",
                      {{"featureid", row["featureid"]}, {"featurestatus", row["status"]}, {"active", row["active"]}}});
}

std::string CreateInstitution(Context& c, const std::string& practiceId) {
  // The uid has the form "QL-dddd-dddd" from random digits, e.g. "QL-0427-9153"; the superpin is
  // six random digits.
  std::string uid = "QL-" + Digits(4) + "-" + Digits(4);
  c.state.Exec("INSERT INTO institution(uid, number, practiceid, superpin, status) VALUES(?, ?, ?, ?, 'JOINED')",
               {uid, c.NewId("INST-"), practiceId, Digits(6)});
  for (const char* f : kFeatures)
    c.state.Exec("INSERT INTO feature(uid, featureid, status, active) VALUES(?, ?, 'NOTJOINED', 'false')", {uid, f});
  // Seeding runs only here, so a practice that joins again gets no second set of demo data.
  SeedInstitution(c, uid);
  return uid;
}

void Join(Context& c, const WireCommand& cmd, WireAnswer& a) {
  std::string practiceId = Param(cmd, "practiceid");
  auto inst = c.state.First("SELECT * FROM institution WHERE practiceid = ?", {practiceId});
  // A practiceid seen before reuses its institution instead of creating another.
  std::string uid = inst ? (*inst)["uid"] : CreateInstitution(c, practiceId);
  // Sets JOINED also for an institution found above, whatever status it had.
  c.state.Exec("UPDATE institution SET status = 'JOINED' WHERE uid = ?", {uid});
  // Only the named feature becomes JOINED and active, matched ignoring case; an empty featureid
  // changes no feature.
  if (std::string feature = Param(cmd, "featureid"); !feature.empty())
    c.state.Exec("UPDATE feature SET status = 'JOINED', active = 'true' WHERE uid = ? AND featureid = ? COLLATE NOCASE",
                 {uid, feature});
  // Read back after the updates so the answer carries the stored number and superpin for a new and
  // an existing institution alike.
  auto row = c.state.First("SELECT * FROM institution WHERE uid = ?", {uid});
  a.pairs = {{"qlinstitutionuid", uid}, {"qlinstitutionnumber", (*row)["number"]}, {"superpin", (*row)["superpin"]}};
}

void Activate(Context& c, const WireCommand& cmd, WireAnswer& a) {
  // An unknown uid is answered activated=false and changes nothing.
  bool found = Institution(c, cmd).has_value();
  if (found) c.state.Exec("UPDATE institution SET activated = 'true' WHERE uid = ?", {Param(cmd, "qlinstitutionuid")});
  a.pairs = {{"activated", found ? "true" : "false"}};
}

void AdminUrl(Context& c, const WireCommand& cmd, WireAnswer& a) {
  // An unknown institution gets no pairs at all.
  if (Institution(c, cmd))
    a.pairs = {{"adminurl", "https://admin.quilon.invalid/" + Param(cmd, "qlinstitutionuid")}};
}

void PendingCount(Context& c, const WireCommand& cmd, WireAnswer& a) {
  auto inst = Institution(c, cmd);
  // The pending column defaults to 0.
  a.pairs = {{"count", inst ? (*inst)["pending"] : "0"}};
}

void AppUrl(Context&, const WireCommand& cmd, WireAnswer& a) {
  // Built from the parameters alone, without checking that the institution exists.
  a.pairs = {{"link", "https://app.quilon.invalid/" + Param(cmd, "appid") + "?inst=" + Param(cmd, "qlinstitutionuid")}};
}

void Roles(Context&, const WireCommand&, WireAnswer& a) {
  // Three pairs share the key "role", one per role.
  a.pairs = {{"role", "PRACTICE_ADMIN"}, {"role", "PHYSICIAN"}, {"role", "ASSISTANT"}};
}

void CreateProUser(Context& c, const WireCommand& cmd, WireAnswer& a) {
  std::string uid, user, type;
  // Walks the tree params directly: the uid comes from a top-level node, user name and account
  // type from the children of any "proUser" node, later nodes overwriting earlier values.
  for (const auto& n : cmd.treeParams) {
    if (n.m_Name == "qlinstitutionuid") uid = n.m_Value;
    if (n.m_Name != "proUser") continue;
    for (const auto& k : n.m_Children) {
      if (k.m_Name == "userName") user = k.m_Value;
      if (k.m_Name == "accountType") type = k.m_Value;
    }
  }
  std::string id = c.NewId("PU-");
  // The institution is not checked; the new id is returned as proUserId.
  c.state.Exec("INSERT INTO prouser(id, uid, username, accounttype) VALUES(?, ?, ?, ?)", {id, uid, user, type});
  a.pairs = {{"proUserId", id}};
}

void Nothing(Context&, const WireCommand&, WireAnswer&) {}

void HostId(Context& c, const WireCommand&, WireAnswer& a) {
  // Generated once and kept under meta key "originid", so later calls, also after a restart on the
  // same state file, return the same id.
  std::string id = c.state.Meta("originid");
  if (id.empty()) c.state.SetMeta("originid", id = "MOXSIM-" + Digits(8));
  a.pairs = {{"hostid", id}};
}

void FindHost(Context&, const WireCommand& cmd, WireAnswer& a) {
  // Only the host name "quilon" is known and answers "0"; any other name answers "-1".
  a.pairs = {{"hostid", Param(cmd, "host") == "quilon" ? "0" : "-1"}};
}

// Commands at kPlatform and at the "relay" address are registered in one table; the lambdas give
// fixed answers.
const HandlerRegistrar g_handlers[] = {
    {kPlatform, "ping", Nothing},
    {kPlatform, "getInstitutionNetworkStatus", NetworkStatus},
    {kPlatform, "getFeatureStatusOfInstitution", FeatureStatus},
    {kPlatform, "getAllFeaturesOfInstitution", AllFeatures},
    {kPlatform, "joinNetworkInstitution", Join},
    {kPlatform, "activateInstitution", Activate},
    {kPlatform, "getEsAdminUrl", AdminUrl},
    {kPlatform, "showConsultationClient", Nothing},
    {kPlatform, "getPendingConsultationRequestCount", PendingCount},
    {kPlatform, "editConfiguration", Nothing},
    {kPlatform, "getAppUrl", AppUrl},
    {kPlatform, "getProUserRoles", Roles},
    {kPlatform, "createProUser", CreateProUser},
    {"relay", "getHostId", HostId},
    {"relay", "findHostId", FindHost},
    {"relay", "isReady", [](Context&, const WireCommand&, WireAnswer& a) { a.pairs = {{"ready", "true"}}; }},
    {"relay", "esRemoteCommandResponse", Nothing},
    {"relay", "physicianIdFromPId",
     [](Context&, const WireCommand& cmd, WireAnswer& a) { a.pairs = {{"physicianid", "PHY-" + Param(cmd, "persnr")}}; }},
};

}  // namespace
}  // namespace quilonsim
