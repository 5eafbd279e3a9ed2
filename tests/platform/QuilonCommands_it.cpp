// Every command of the institution operations against the simulated client:
// the parameters in order and only those, the keys read, the error rules.
#include <atomic>
#include <functional>
#include <thread>

#include "QuilonSimFixture.h"
#include "host/quilon/DataRelay.h"
#include "host/quilon/RelayEvents.h"
#include "host/records/ZAdr.h"
#include "support/CodePage.h"

namespace {

using nlohmann::json;
using quilontest::QuilonSimTest;

// Parameter names in order, with the values that do not vary ("U" stands for the institution UID).
json Expected(const CMoxQuilon& q, std::initializer_list<std::pair<const char*, const char*>> rows) {
  // Builds the parameter list in the simulator's log form: a JSON array of [name, value] pairs in
  // the given order. Because JSON arrays compare element by element, both order and completeness
  // matter.
  json out = json::array();
  for (auto [name, value] : rows) {
    // The placeholder "U" becomes this connector's institution UID. For example,
    // {"qlinstitutionuid","U"} turns into ["qlinstitutionuid", q.m_InstitutionUID].
    std::string v = std::string(value) == "U" ? q.m_InstitutionUID : value;
    // The value given for "originid" is ignored and replaced by the host id, so the tables can
    // write "" for it.
    if (std::string(name) == "originid") v = MoxDPGetHostId();
    out.push_back({name, v});
  }
  return out;
}

// Each row makes one call. Clearing the log first means Commands() holds only what that call sent,
// which must be exactly one command with exactly the listed parameters.
TEST_F(QuilonSimTest, FlatCommandsSendTheirParametersInOrder) {
  CMoxQuilon q = Joined();
  // These output variables are shared by the rows through reference captures. Only `roles` is
  // checked, after the loop.
  QuilonNetworkStatus status;
  bool active;
  int count;
  std::string text;
  std::vector<std::string> roles;
  struct Row {
    const char* command;
    std::function<SQuilonError()> run;
    json params;
  } rows[] = {
      {"getInstitutionNetworkStatus", [&] { return q.GetInstitutionNetworkStatus(status, text); },
       Expected(q, {{"originid", ""}, {"qlinstitutionuid", "U"}, {"netid", "VOR.oVedirivo"}})},
      {"getFeatureStatusOfInstitution", [&] { return q.GetFeatureStatusOfInstitution(eQlFeatureWebAccess, status, active); },
       Expected(q, {{"originid", ""}, {"qlinstitutionuid", "U"}, {"netid", "VOR.oVedirivo"}, {"featureid", "WebAccess"}})},
      {"getFeatureStatusOfInstitution", [&] { return q.GetFeatureStatusOfInstitution(eQlFeatureNone, status, active); },
       Expected(q, {{"originid", ""}, {"qlinstitutionuid", "U"}, {"netid", "VOR.oVedirivo"}, {"featureid", ""}})},
      {"joinNetworkInstitution", [&] { return q.JoinNetworkInstitution(eQlFeatureNone, ""); },
       Expected(q, {{"originid", ""}, {"practiceid", "P1"}, {"netid", "VOR.oVedirivo"}})},
      {"joinNetworkInstitution", [&] { return q.JoinNetworkInstitution(eQlFeatureEsInvoice, "A-1"); },
       Expected(q, {{"originid", ""}, {"practiceid", "P1"}, {"netid", "VOR.oVedirivo"}, {"featureid", "EsInvoice"},
                    {"mode", "SILENT"}, {"activationCode", "A-1"}})},
      {"activateInstitution", [&] { return q.ActivateInstitution(); },
       Expected(q, {{"originid", ""}, {"qlinstitutionuid", "U"}})},
      {"getPendingConsultationRequestCount", [&] { return q.GetPendingConsultationRequestCount(count); },
       Expected(q, {{"originid", ""}, {"qlinstitutionuid", "U"}})},
      {"getAppUrl", [&] { return q.GetAppUrl(eQlAppECalendar, "", "", "", text); },
       Expected(q, {{"qlinstitutionuid", "U"}, {"appid", "com.kelto.vexa.eCalendar"}})},
      {"getAppUrl", [&] { return q.GetAppUrl(eQlAppWebEdition, "p", "u", "geheim", text); },
       Expected(q, {{"qlinstitutionuid", "U"}, {"appid", "com.kelto.vexa.WebEdition"}, {"purpose", "p"},
                    {"username", "u"}, {"password", "***"}})},
      {"getProUserRoles", [&] { return q.GetProUserRoles(roles); }, Expected(q, {{"qlinstitutionuid", "U"}})},
      {"ping", [&] { return q.Ping(); }, json::array()},
  };
  for (const auto& row : rows) {
    ClearLog();
    EXPECT_TRUE(row.run().IsOK()) << row.command;
    auto logged = Commands();
    // ASSERT stops at the first row that sent no command or more than one, since the index below
    // would otherwise be meaningless.
    ASSERT_EQ(logged.size(), 1u) << row.command;
    EXPECT_EQ(logged[0].command, row.command);
    EXPECT_EQ(logged[0].params, row.params) << row.command;
  }
  // `roles` holds the answer from the getProUserRoles row, in the order the client sent it.
  EXPECT_EQ(roles, (std::vector<std::string>{"PRACTICE_ADMIN", "PHYSICIAN", "ASSISTANT"}));
}

TEST_F(QuilonSimTest, TreeCommandsSendTheirNodes) {
  CMoxQuilon q = Joined();
  CZAdr adr;
  // The comma operator sets several fields in one statement. The fields left unset show up below
  // as empty strings or defaults.
  adr.m_Vorname = "Anna", adr.m_Name = "Berg", adr.m_Geschlecht = "W", adr.m_Ort = "Kiel";
  std::string id;
  ClearLog();
  // The first user is a physician with an address and two roles. The second is neither a physician
  // nor has an address. `id` is overwritten by the second call, so only its being non-empty is
  // checked.
  ASSERT_TRUE(q.CreateProUser("anna@praxis.invalid", "pw1", true, &adr, {"PHYSICIAN", "ADMIN"}, id).IsOK());
  ASSERT_TRUE(q.CreateProUser("bea@praxis.invalid", "pw2", false, nullptr, {}, id).IsOK());
  EXPECT_FALSE(id.empty());
  CFeatureStatusList features;
  ASSERT_TRUE(q.GetAllFeaturesOfInstitution(features).IsOK());
  auto logged = Commands();
  ASSERT_EQ(logged.size(), 3u);
  // Origin and institution open both the createProUser parameters and the whole
  // getAllFeaturesOfInstitution list.
  const json head = json::array({{"originid", MoxDPGetHostId()}, {"qlinstitutionuid", q.m_InstitutionUID}});
  json first = head;
  first.push_back({"skipNotification", "false"});
  // Unset address fields are sent as empty strings, and an unset birth date is sent as 19000101.
  // Sex "W" becomes "FEMALE", and the user name is added as emailAddress.
  json employee = json::array({{"firstName", "Anna"}, {"lastName", "Berg"}, {"title", ""},
                                {"streetAndStreetNumber", ""}, {"postalCode", ""}, {"city", "Kiel"},
                                {"countryCode", ""}, {"dayOfBirth", "19000101"}, {"sex", "FEMALE"},
                                {"formOfAddress", ""}, {"emailAddress", "anna@praxis.invalid"}});
  // A sub-node is a triple of name, empty value and child list. The physician flag gives
  // accountType HCP, each role becomes its own "role" pair, and the employee node comes last.
  json user = json::array({{"userName", "anna@praxis.invalid"}, {"password", "***"}, {"accountType", "HCP"},
                           {"role", "PHYSICIAN"}, {"role", "ADMIN"}});
  user.push_back(json::array({"employee", "", employee}));
  first.push_back(json::array({"proUser", "", user}));
  EXPECT_EQ(logged[0].params, first);
  // Without a physician flag the account type is ASSISTANT. Without an address the employee node
  // carries only emailAddress. Only the last parameter, the proUser node, is compared.
  json second = json::array({{"userName", "bea@praxis.invalid"}, {"password", "***"}, {"accountType", "ASSISTANT"}});
  second.push_back(json::array({"employee", "", json::array({{"emailAddress", "bea@praxis.invalid"}})}));
  EXPECT_EQ(logged[1].params.back(), json::array({"proUser", "", second}));
  EXPECT_EQ(logged[2].command, "getAllFeaturesOfInstitution");
  EXPECT_EQ(logged[2].params, head);
  EXPECT_EQ(features.size(), 4u);
}

TEST_F(QuilonSimTest, WithoutInstitutionUidNothingIsSent) {
  // A default connector holds no institution UID.
  CMoxQuilon q;
  QuilonNetworkStatus status = eQlJoined;
  std::string info;
  // The status query returns OK without asking the client. It reports eQlStatusUnknown and the
  // info text "Unbekannt", overwriting the eQlJoined set beforehand.
  EXPECT_TRUE(q.GetInstitutionNetworkStatus(status, info).IsOK());
  EXPECT_EQ(status, eQlStatusUnknown);
  EXPECT_EQ(info, "Unbekannt");
  CFeatureStatusList features(1);
  EXPECT_TRUE(q.GetAllFeaturesOfInstitution(features).IsOK());
  // The feature list is returned unchanged, keeping its single prior entry.
  EXPECT_EQ(features.size(), 1u);
  std::vector<std::string> roles;
  EXPECT_EQ(q.GetProUserRoles(roles).m_Code, 4);
  std::string id;
  EXPECT_EQ(q.CreateProUser("u", "p", false, nullptr, {}, id).m_Text, "Fehlende Institutions-ID!");
  EXPECT_TRUE(Commands().empty());
}

TEST_F(QuilonSimTest, ConnectionLostBecomesStatusSeven) {
  CMoxQuilon q = Joined();
  // Code 57 reaches the status queries as the call's own code, but reaches
  // getAllFeaturesOfInstitution as an Error-Code key in the answer. Both paths give the same
  // result.
  Faults(R"({"getInstitutionNetworkStatus": {"code": 57}, "getFeatureStatusOfInstitution": {"code": 57},
             "getAllFeaturesOfInstitution": {"keys": [["Error-Code", "57"]]}})");
  QuilonNetworkStatus status = eQlJoined;
  std::string info;
  EXPECT_EQ(q.GetInstitutionNetworkStatus(status, info).m_Code, 57);
  EXPECT_EQ(status, eQlConnectionLost);
  EXPECT_EQ(info, "Unbekannt");  // the answer is not read
  bool active = true;
  // The feature query also sets `active` to false, not just the status.
  EXPECT_EQ(q.GetFeatureStatusOfInstitution(eQlFeatureAppointment, status, active).m_Code, 57);
  EXPECT_EQ(status, eQlConnectionLost);
  EXPECT_FALSE(active);
  CFeatureStatusList features;
  EXPECT_EQ(q.GetAllFeaturesOfInstitution(features).m_Code, 57);
  // The list gets one entry per known feature, four here, and every entry carries the
  // connection-lost status.
  ASSERT_EQ(features.size(), 4u);
  for (const auto& f : features) EXPECT_EQ(f.m_Status, eQlConnectionLost);
}

TEST_F(QuilonSimTest, ErrorKeysKeepResultsButNotTheStatus) {
  CMoxQuilon q = Joined();
  // The client answers normally, but the answer carries errormessage and errorcontext keys.
  Faults(R"({"getInstitutionNetworkStatus": {"keys": [["errormessage", "Wartung"], ["errorcontext", "ctx"]]}})");
  QuilonNetworkStatus status = eQlJoined;
  std::string info;
  SQuilonError error = q.GetInstitutionNetworkStatus(status, info);
  // Such an answer makes the error non-OK while its code stays 0. Text and context come from those
  // keys, the status stays unknown, and the info text is still taken from the answer.
  EXPECT_FALSE(error.IsOK());
  EXPECT_EQ(error.m_Code, 0);
  EXPECT_EQ(error.m_Text, "Wartung");
  EXPECT_EQ(error.m_Context, "ctx");
  EXPECT_EQ(status, eQlStatusUnknown);
  EXPECT_NE(info, "Unbekannt");  // the info text was read
}

TEST_F(QuilonSimTest, AnswersDecideWhatIsTaken) {
  CMoxQuilon q = Joined();
  const std::string uid = q.m_InstitutionUID, number = q.m_InstitutionNumber;
  // Several answers are rigged at once: a join answer with a different UID, a link given under two
  // names, a refused activation, and a feature tree with mixed-case names and an unknown feature.
  Faults(R"({"joinNetworkInstitution": {"pairs": [["qlinstitutionuid", "NEU"], ["superpin", "998877"]]},
             "getAppUrl": {"pairs": [["link", "erst"], ["AppUrl", "spaeter"]]},
             "activateInstitution": {"pairs": [["activated", "no"]]},
             "getAllFeaturesOfInstitution": {"tree": [
               {"name": "feature", "children": [{"name": "featureid", "value": "Chat"}]},
               {"name": "Feature", "children": [{"name": "FEATUREID", "value": "appointment"},
                 {"name": "featurestatus", "value": "submitted"}, {"name": "active", "value": "TRUE"}]},
               {"name": "error-code", "value": "0"}]}})");
  ASSERT_TRUE(q.JoinNetworkInstitution(eQlFeatureNone, "").IsOK());
  // The UID and number in a join answer are not taken, but its super PIN is.
  EXPECT_EQ(q.m_InstitutionUID, uid);
  EXPECT_EQ(q.m_InstitutionNumber, number);
  EXPECT_EQ(q.m_SuperPIN, "998877");
  std::string url;
  ASSERT_TRUE(q.GetAppUrl(eQlAppECalendar, "", "", "", url).IsOK());
  // When both "link" and "AppUrl" are present, the AppUrl value is the one taken.
  EXPECT_EQ(url, "spaeter");
  SQuilonError activation = q.ActivateInstitution();
  EXPECT_EQ(activation.m_Code, 0);
  // "activated=no" gives code 0 with the failure text.
  EXPECT_EQ(activation.m_Text, "Die Aktivierung ist gescheitert!");
  CFeatureStatusList features(1);
  ASSERT_TRUE(q.GetAllFeaturesOfInstitution(features).IsOK());
  // Node names and values are matched without regard to case. "Chat" is not a known feature, so
  // only the Appointment entry is appended after the list's existing entry.
  ASSERT_EQ(features.size(), 2u);  // appended; the unknown feature dropped
  EXPECT_EQ(features[1].m_Feature, eQlFeatureAppointment);
  EXPECT_EQ(features[1].m_Status, eQlSubmitted);
  EXPECT_TRUE(features[1].m_Active);
  EXPECT_EQ(CMoxQuilon::FindFeatureOfInstitution(eQlFeatureAppointment, features).m_Status, eQlSubmitted);
  // A feature absent from the list gives an entry whose feature is eQlFeatureUnknown.
  EXPECT_EQ(CMoxQuilon::FindFeatureOfInstitution(eQlFeatureEsInvoice, features).m_Feature, eQlFeatureUnknown);
}

TEST_F(QuilonSimTest, AdminConsoleOpensItsUrlOrSaysWhy) {
  CMoxQuilon q = Joined();
  ClearLog();
  ASSERT_TRUE(q.StartEsAdmin().IsOK());
  // m_shell records shell requests instead of carrying them out. Exactly one "open" is expected,
  // with the admin URL built from the institution UID.
  ASSERT_EQ(m_shell->calls.size(), 1u);
  EXPECT_EQ(m_shell->calls[0].verb, "open");
  const std::string url = m_shell->calls[0].file;
  EXPECT_EQ(url, "https://admin.quilon.invalid/" + q.m_InstitutionUID);
  EXPECT_EQ(Commands().at(0).params, Expected(q, {{"originid", ""}, {"qlinstitutionuid", "U"}}));
  // When the open fails, the error has code 0 and a text that ends with the URL.
  m_shell->failExecute = true;
  SQuilonError failed = q.StartEsAdmin();
  EXPECT_EQ(failed.m_Code, 0);
  EXPECT_EQ(failed.m_Text, support::Ansi("Fehler beim Öffnen der Admin-Konsole:\n\n") + url);
  // An admin URL answer with no pairs gives the could-not-be-determined text instead.
  Faults(R"({"getEsAdminUrl": {"pairs": []}})");
  EXPECT_EQ(q.StartEsAdmin().m_Text, "Die Admin-URL konnte nicht bestimmt werden!");
}

TEST_F(QuilonSimTest, BrokenSlowOrRefusingClientsGiveTransportCodes) {
  CMoxQuilon q = Joined();
  Faults(R"({"ping": {"garbage": true}, "getProUserRoles": {"delayMs": 4000}})");
  // An unreadable answer yields kMoxDPBadAnswer.
  EXPECT_EQ(q.Ping().m_Code, kMoxDPBadAnswer);
  auto start = std::chrono::steady_clock::now();
  std::vector<std::string> roles;
  EXPECT_EQ(q.GetProUserRoles(roles).m_Code, kMoxDPTimeout);
  // The client holds its answer for 4 s, yet the call returns the time-out code in under 3 s.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  CCustomParamList answer;
  // A command that the client does not know yields kMoxDPUnknownCommand.
  EXPECT_EQ(MoxDPCustomfunction("host:quilon", "noSuchCommand", {}, answer), kMoxDPUnknownCommand);
  // A request with another token is refused and not carried out.
  std::string channel = testkit::ReadFileBytes(m_folder / "port");
  // The channel file holds a prefix, "=" and the token. The token is replaced by a different
  // 64-character one.
  testkit::WriteFileBytes(m_folder / "port", channel.substr(0, channel.find('=') + 1) + std::string(64, '0') + "\n");
  ClearLog();
  // With the wrong token, ping is refused and the empty log shows that the command never ran.
  EXPECT_EQ(q.Ping().m_Code, kMoxDPRefused);
  EXPECT_TRUE(Commands().empty());
}

// Whatever answers on the client's port must prove that it knows the token:
// an answer without the proof, or with a wrong one, is not believed.
TEST_F(QuilonSimTest, AnswersThatDoNotProveTheClientAreRefused) {
  for (const char* proof : {"none", "wrong"}) {
    // The getHostId answer either leaves out the proof or carries a wrong one.
    Faults(std::string(R"({"getHostId": {"pairs": [["hostid", "FAKE"]], "proof": ")") + proof + "\"}}");
    CCustomParamList answer{{"old", "1"}};
    EXPECT_EQ(MoxDPCustomfunction("relay", "getHostId", {}, answer), kMoxDPRefused) << proof;
    // A refused answer leaves the caller's list exactly as it was, and the host id stays empty.
    EXPECT_EQ(answer, (CCustomParamList{{"old", "1"}})) << proof;
    EXPECT_EQ(MoxDPGetHostId(), "") << proof;
  }
  Faults(R"({"getHostId": {"pairs": [["hostid", "REAL"]]}})");
  // A properly proven answer is taken, which shows that the refused attempts above left nothing
  // cached.
  EXPECT_EQ(MoxDPGetHostId(), "REAL");
}

}  // namespace

namespace {

// Counts each callback through the atomic passed as context.
long Connected(void* context, const std::string&, long) {
  static_cast<std::atomic<int>*>(context)->fetch_add(1);
  return 0;
}

// A user of the connect manager, registered and logged in; its answer to login.
CCustomParamList ConnectLogin() {
  // Registers a user, then logs in with the keltonumber, username and password from that
  // registration answer. `value` returns the first value under a key, or an empty string.
  CCustomParamList user, answer;
  EXPECT_EQ(MoxDPCustomfunction("connectmanager", "registerNewUser", {{"email", "k@test"}}, user), 0);
  auto value = [&](const char* key) {
    for (const auto& [n, v] : user)
      if (n == key) return v;
    return std::string();
  };
  EXPECT_EQ(MoxDPCustomfunction("connectmanager", "login",
                                {{"keltoid", value("keltonumber")}, {"username", value("username")},
                                 {"password", value("password")}},
                                answer),
            0);
  return answer;
}

// The connect manager's addresses share the channel; its kind-13 callback
// arrives on the relay's thread once the services are ready.
TEST_F(QuilonSimTest, ConnectManagerAnswersAndCallsBack) {
  std::atomic<int> calls{0};
  // The counting callback is attached for kind 13 before the services report ready, so their
  // callback cannot be missed.
  MoxDPAttachCallback(Connected, 13, &calls);
  ASSERT_EQ(MoxDPRegisterConnectServicesInitialized(), kMoxDPOk);
  EXPECT_EQ(ConnectLogin(), (CCustomParamList{{"result", "true"}}));
  CCustomParamList answer;
  // An unknown user still gets return code 0, and the refusal is "result=false" in the answer.
  ASSERT_EQ(MoxDPCustomfunction("connectmanager", "login", {{"keltoid", "k"}, {"password", "x"}}, answer), 0);
  EXPECT_EQ(answer[0], (SCustomParam{"result", "false"})) << "an unknown user";
  ASSERT_EQ(MoxDPCustomfunction("host:connect", "Vantrix.getPluginState", {}, answer), 0);
  EXPECT_EQ(answer, (CCustomParamList{{"state", "INITIALIZED"}}));
  // The same command sent to the quilon address is unknown, because each address has its own
  // commands.
  EXPECT_EQ(MoxDPCustomfunction("host:quilon", "login", {}, answer), kMoxDPUnknownCommand);  // address matters
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (calls == 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The callback is detached before `calls` goes out of scope, since the relay holds a pointer to
  // it as context.
  MoxDPAttachCallback(nullptr, 13, nullptr);
  // Exactly one call arrives, even though the test waited up to 10 s.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(MoxDPPhysicianIdFromPId("7"), "PHY-7");
}

}  // namespace

namespace {

using namespace std::chrono_literals;
using quilontest::WaitUntil;

// A callback that takes a while, and one that removes itself.
struct CallbackRun {
  // These flags are written on the relay's thread and read on the test thread, so they are atomic.
  std::atomic<bool> started{false};
  std::atomic<bool> ended{false};
};

// The 300 ms sleep between the two flags leaves time for a detach to arrive while the call is
// still running.
long Slow(void* context, const std::string&, long) {
  auto* run = static_cast<CallbackRun*>(context);
  run->started = true;
  std::this_thread::sleep_for(300ms);
  run->ended = true;
  return 0;
}

// Detaches from inside its own call. Waiting for a running call here would mean waiting for
// itself.
long DetachesItself(void* context, const std::string&, long) {
  auto* run = static_cast<CallbackRun*>(context);
  run->started = true;
  MoxDPAttachCallback(nullptr, 13, nullptr);
  run->ended = true;
  return 0;
}

// Once a callback is removed, its context may be freed: removing it waits
// for a call that runs, except when the callback removes itself.
TEST_F(QuilonSimTest, RemovingACallbackWaitsForItsRunningCall) {
  ConnectLogin();  // the services report to a logged-in user
  CallbackRun slow;
  MoxDPAttachCallback(Slow, 13, &slow);
  ASSERT_EQ(MoxDPRegisterConnectServicesInitialized(), kMoxDPOk);
  ASSERT_TRUE(WaitUntil([&] { return slow.started.load(); }));
  MoxDPAttachCallback(nullptr, 13, nullptr);
  // The detach returns only after the running call has finished.
  EXPECT_TRUE(slow.ended);
  ASSERT_TRUE(WaitUntil([&] { return slow.ended.load(); }));  // before `slow` goes, whatever the outcome
  // Nothing left to wait for: the last detach has waited for the thread, so
  // a host may end right after it.
  EXPECT_FALSE(host::quilon::EventThreadRuns());

  CallbackRun self;
  MoxDPAttachCallback(DetachesItself, 13, &self);
  ASSERT_EQ(MoxDPRegisterConnectServicesInitialized(), kMoxDPOk);
  // A callback that detaches itself still runs to its end, with no deadlock.
  EXPECT_TRUE(WaitUntil([&] { return self.ended.load(); }));
}

// A completion handler that ignores its result.
long Ignore(const std::string&, const std::string&, long) { return 0; }

// A completion can only come from the client that accepted its command; once
// that client has ended, been replaced or stopped answering, the relay stops
// waiting for it and its event thread ends.
TEST_F(QuilonSimTest, CompletionsEndWithTheClientThatAcceptedThem) {
  // Holds the ended client's channel file, so the file can be written back after that client is
  // gone.
  std::string staleChannel;
  struct Row {
    const char* what;
    std::function<void()> end;
  } rows[] = {
      {"ended", [&] { m_sim.reset(); }},
      {"replaced", [&] { m_sim.reset(), StartClient(); }},
      {"silent behind its channel file", [&] {
         staleChannel = testkit::ReadFileBytes(m_folder / "port");
         m_sim.reset();
         // The restored file points at a port where nothing listens any more.
         testkit::WriteFileBytes(m_folder / "port", staleChannel);  // its port: nobody listens
       }},
  };
  for (const auto& row : rows) {
    // A client is started only if the previous row left none running. The "replaced" row starts
    // its own.
    if (!m_sim) StartClient();
    // The client never completes this command, so only the client's ending can release the wait.
    Faults(R"({"showConsultationClient": {"completeWhen": "never"}})");
    ASSERT_EQ(MoxDPCustomfunctionASync("host:quilon", "showConsultationClient", {}, Ignore, nullptr), kMoxDPOk);
    // A pending asynchronous command keeps the relay's event thread running.
    ASSERT_TRUE(host::quilon::EventThreadRuns()) << row.what;
    row.end();
    // After each way of losing the client, the event thread has to stop within WaitUntil's limit.
    EXPECT_TRUE(WaitUntil([] { return !host::quilon::EventThreadRuns(); })) << row.what;
  }
  // The last row leaves a stale channel file behind, so it is removed.
  std::filesystem::remove(m_folder / "port");
}

}  // namespace
