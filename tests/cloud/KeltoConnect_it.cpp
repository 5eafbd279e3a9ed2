// CKeltoConnect against the simulated connect manager: what it sends (the
// simulator's command log), what it reads, its error texts, the wait for the
// connect services, and that no secret reaches a trace or log.
#include <gtest/gtest.h>

#include "host/Paths.h"
#include "host/Trace.h"
#include "host/quilon/DataRelay.h"
#include "host/records/KtDatabase.h"
#include "moxfremd/KeltoConnect.h"
#include "platform/QuilonSimFixture.h"
#include "support/CodePage.h"

namespace {

using nlohmann::json;
using quilontest::Logged;
using namespace support::literals;

// This fixture runs against the connect-manager simulator. It raises the trace level to 3 for each
// test, so the Login lines checked later are written, and resets the level to -1 afterwards.
class KeltoConnectTest : public quilontest::QuilonSimTest {
 protected:
  void SetUp() override {
    QuilonSimTest::SetUp();
    SetKtTraceLevel(3);
  }
  void TearDown() override {
    SetKtTraceLevel(-1);
    QuilonSimTest::TearDown();
  }
  // connect.json in the simulator folder changes how the simulator behaves, for example
  // withholding the services callback or answering INITIALIZING for a number of rounds.
  void Settings(const std::string& text) { testkit::WriteFileBytes(m_folder / "connect.json", text); }
  // A registered user, logged in.
  SKeltoCredentials LoggedIn(CKeltoConnect& kc) {
    // EXPECT is used rather than ASSERT, so the credentials are still returned after a failure and
    // the caller's own checks report it.
    SKeltoCredentials cred;
    EXPECT_TRUE(kc.RegisterDentist("Eva", "Zahn", "eva@praxis.test", cred));
    EXPECT_TRUE(kc.Login(cred.m_KeltoNumber, cred.m_UserName, cred.m_Password));
    return cred;
  }
  // moxfremd.log in the Mox log folder is where the CKeltoConnect trace lines are read from.
  std::string Trace() const { return testkit::ReadFileBytes(Native(GetMoxLogPath() + "moxfremd.log")); }
  // The parent folders are created, so an attachment can be placed at any Windows path; the native
  // path is returned.
  std::filesystem::path WriteFile(const std::string& windowsPath, const std::string& text) {
    auto native = Native(windowsPath);
    std::filesystem::create_directories(native.parent_path());
    testkit::WriteFileBytes(native, text);
    return native;
  }
};

// This builds the array of [name, value] pairs in which the simulator logs parameters, keeping the
// order given.
json Pairs(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  json out = json::array();
  for (auto [n, v] : pairs) out.push_back({n, v});
  return out;
}

// Every operation once, in a session a practice would run; the log must hold
// each command with exactly its parameters, in order, and nothing secret.
TEST_F(KeltoConnectTest, EachOperationSendsItsCommandAndParametersInOrder) {
  CKeltoConnect kc;
  // A 10 second wait for the connect services callback; the quiet case in the assign test shows
  // the call fails once this wait runs out.
  kc.SetServicesWait(std::chrono::seconds(10));
  std::string error, text;
  SKeltoCredentials cred = LoggedIn(kc);
  // Both secrets must be non-empty, because find() on an empty string always matches and would
  // break the secret scan at the end.
  ASSERT_FALSE(cred.m_Password.empty());
  ASSERT_FALSE(cred.m_SuperPin.empty());
  SKeltoCredentials org;
  ASSERT_TRUE(kc.RegisterOrganization("Praxis Zahn", "info@praxis.test", org));
  EXPECT_TRUE(kc.AssignSecureMailService());
  EXPECT_TRUE(kc.IsServiceAssigned("SecureMailClient"));
  std::string number;
  ASSERT_TRUE(kc.GetCurrentLoggedInUser(number));
  EXPECT_EQ(number, cred.m_KeltoNumber);
  // "smtp-secret" is the SMTP password. The scan at the end also searches for it, and the command
  // log must show "***" in its place.
  EXPECT_TRUE(kc.SetConfiguration("eva@praxis.test", "smtp-secret", "eva", true, "smtp.test", "587", "Praxis", error)) << error;
  EXPECT_TRUE(kc.StartSecureMailClient("Eva", "Zahn", "Dr.", "FEMALE", "Zahnärztin"_ansi, true, error)) << error;
  WriteFile("C:\\Briefe\\befund.txt", "Befund");
  MAPIMsg msg;
  msg.m_To = {{"Max", "max@test"}};
  msg.m_Cc = {{"Cc", "cc@test"}};
  msg.m_Bcc = {{"Bcc", "bcc@test"}};
  msg.m_Subject = "Befund";
  msg.m_Text = "Anbei";
  msg.m_Attachments = {"C:\\Briefe\\befund.txt"};
  std::string mailId;
  // The last field of the receiver block chooses the receiver type: false here gives PATIENT, and
  // true in the copy-failure test gives PHYSICIAN. mailId names the folder under "mails" where the
  // simulator keeps the attachment copies.
  ASSERT_TRUE(kc.SendMail(msg, "Praxis Zahn", "", {"Max", "Muster", "MALE", "", false}, {}, mailId, error)) << error;
  EXPECT_EQ(testkit::ReadFileBytes(m_folder / "mails" / mailId / "befund.txt"), "Befund");
  std::string key;
  ASSERT_TRUE(kc.GetActivationKey(key, error));
  std::string device, customer;
  // The number is sent padded to ten digits and comes back with a CU prefix: "4711" is sent as
  // sapId "0000004711" and returns the customer "CU0000004711".
  ASSERT_TRUE(kc.VantrixRegister("4711", device, customer, error)) << error;
  EXPECT_EQ(customer, "CU0000004711");
  EXPECT_TRUE(kc.VantrixConfigure(true, false, error)) << error;
  EXPECT_TRUE(kc.VantrixSetSoftware(error)) << error;
  EXPECT_TRUE(kc.VantrixSetInstallationState("Mox", "2.95.2", "INSTALLED", error)) << error;
  // The repeated call makes the simulator answer -91750, which the method treats as success; the
  // error-text test shows that -91751 fails.
  EXPECT_TRUE(kc.VantrixSetInstallationState("Mox", "2.95.2", "INSTALLED", error)) << "-91750 counts as success";
  bool flag = false;
  EXPECT_TRUE(kc.VantrixIsCustomerRegistered(flag, error) && flag);
  EXPECT_TRUE(kc.VantrixPingBackend(flag, error) && flag);
  int count = -1;
  EXPECT_TRUE(kc.VantrixGetSetupAvailable(count, error));
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(kc.VantrixGetPluginState(error)) << error;
  EXPECT_TRUE(kc.StartInstance(error)) << error;
  // A second start answers -99011, which is also reported as success.
  EXPECT_TRUE(kc.StartInstance(error)) << "-99011: the manager runs already";
  EXPECT_TRUE(kc.Logout());

  // These are the commands in the exact order sent. Both passwords appear as "***" in the log.
  std::vector<std::pair<std::string, json>> expected = {
      {"registerNewUser", Pairs({{"firstname", "Eva"}, {"lastname", "Zahn"}, {"email", "eva@praxis.test"},
                                 {"systemType", "DIS"}, {"systemName", "Mox"}, {"registrationType", "DIS_REGISTRATION"},
                                 {"editview", "true"}, {"progressview", "true"}})},
      {"login", Pairs({{"keltoid", cred.m_KeltoNumber.c_str()}, {"username", "eva@praxis.test"}, {"password", "***"},
                       {"ignorelogin", "true"}, {"resource", dbLfdWorkstation.c_str()}})},
      {"registerNewUser", Pairs({{"name", "Praxis Zahn"}, {"email", "info@praxis.test"}, {"systemType", "DIS"},
                                 {"systemName", "Mox"}, {"registrationType", "DIS_ORGANIZATION_REGISTRATION"},
                                 {"editview", "true"}, {"progressview", "true"}})},
      {"isServiceAssigned", Pairs({{"servicename", "SecureMailClient"}})},
      {"assignService", Pairs({{"servicename", "SecureMailClient"}})},
      {"isServiceAssigned", Pairs({{"servicename", "SecureMailClient"}})},
      {"getCurrentLoggedInUser", json::array()},
      {"SecureMailClient.setConfiguration",
       Pairs({{"eMail", "eva@praxis.test"}, {"password", "***"}, {"username", "eva"}, {"useKeltoConnectSMTP", "true"},
              {"servername", "smtp.test"}, {"port", "587"}, {"description", "Praxis"}})},
      {"SecureMailClient.startSecureMailClient",
       Pairs({{"senderFirstname", "Eva"}, {"senderLastname", "Zahn"}, {"senderTitle", "Dr."}, {"senderGender", "FEMALE"},
              {"senderProfession", "Zahnärztin"}, {"withlogin", "true"}})},
  };
  auto log = Commands();
  // Host id look-ups are dropped before the comparison, so only the operations' own commands are
  // matched by position.
  std::erase_if(log, [](const Logged& l) { return l.command == "getHostId" || l.command == "findHostId"; });
  // The extra entry is the sendMail command that follows the listed commands.
  ASSERT_GE(log.size(), expected.size() + 1);
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(log[i].command, expected[i].first) << i;
    EXPECT_EQ(log[i].params, expected[i].second) << expected[i].first;
  }
  // The mail: recipients, subject, text, the copied attachment, delivery, receiver and sender blocks.
  const Logged& mail = log[expected.size()];
  ASSERT_EQ(mail.command, "SecureMailClient.sendMail");
  // The mail carries 18 parameters; only those at fixed positions are checked below.
  ASSERT_EQ(mail.params.size(), 18u);
  EXPECT_EQ(mail.params[0], json({"practiceName", "Praxis Zahn"}));
  EXPECT_EQ(mail.params[1], json({"receiverEmail", "max@test"}));
  EXPECT_EQ(mail.params[2], json({"receiverEmailCc", "cc@test"}));
  // The Bcc address is sent under the same receiverEmailCc name as the Cc address.
  EXPECT_EQ(mail.params[3], json({"receiverEmailCc", "bcc@test"}));
  EXPECT_EQ(mail.params[4], json({"subject", "Befund"}));
  EXPECT_EQ(mail.params[5], json({"content", "Anbei"}));
  EXPECT_EQ(mail.params[6][0], "attachmentPath");
  // The attachment is sent as a copy whose path contains "\cbx", not as the original path, and the
  // copy is gone once the call returns.
  EXPECT_NE(mail.params[6][1].get<std::string>().find("\\cbx"), std::string::npos);
  EXPECT_EQ(mail.params[7], json({"directDelivery", "true"}));
  EXPECT_EQ(mail.params[11], json({"receiverType", "PATIENT"}));
  EXPECT_EQ(mail.params[14], json({"senderLastname", ""}));
  EXPECT_FALSE(std::filesystem::exists(Native(mail.params[6][1].get<std::string>()))) << "the copies are removed";

  std::vector<std::pair<std::string, json>> rest = {
      {"Tavro.getActivationKey", json::array()},
      {"Vantrix.register", Pairs({{"sapId", "0000004711"}})},
      {"Vantrix.configure", Pairs({{"autoupdatesearch", "true"}, {"autoDownload", "false"}})},
  };
  for (size_t i = 0; i < rest.size(); ++i) {
    EXPECT_EQ(log[expected.size() + 1 + i].command, rest[i].first);
    EXPECT_EQ(log[expected.size() + 1 + i].params, rest[i].second);
  }
  // The offsets from the mail entry are: +1 getActivationKey, +2 register, +3 configure, +4
  // setSoftware, +5 and +6 the two setInstallationState calls, and +7 onwards the tail.
  const Logged& software = log[expected.size() + 4];
  EXPECT_EQ(software.command, "Vantrix.setSoftware");
  EXPECT_EQ(software.params[0], json({"productname", "Kelto Mox Practice Suite"}));
  EXPECT_EQ(software.params[1], json({"productversion", "2.95.2"}));
  EXPECT_EQ(software.params[2][0], "software");
  EXPECT_EQ(log[expected.size() + 5].params,
            Pairs({{"productname", "Mox"}, {"productversion", "2.95.2"}, {"state", "INSTALLED"}}));
  std::vector<std::string> tail;
  // The tail starts after the second setInstallationState, whose parameters equal the first.
  for (size_t i = expected.size() + 7; i < log.size(); ++i) tail.push_back(log[i].command);
  EXPECT_EQ(tail, (std::vector<std::string>{"Vantrix.isCustomerRegistered", "Vantrix.pingBackend",
                                            "Vantrix.getSetupAvailable", "Vantrix.getPluginState", "startInstance",
                                            "startInstance", "logout"}));

  // No secret of the session in the trace, the simulator's log or the client's output.
  std::string trace = Trace();
  // The trace keeps the Kelto id on entry and the result on exit, and shows that the callback ran.
  EXPECT_NE(trace.find("-> CKeltoConnect::Login: keltoid=" + cred.m_KeltoNumber), std::string::npos);
  EXPECT_NE(trace.find("<- CKeltoConnect::Login: result=true 0"), std::string::npos);
  EXPECT_NE(trace.find("CKeltoConnect::MoxDPCallback"), std::string::npos);
  // Each secret, including the activation key and both organization secrets, is searched for in
  // both the trace and the simulator's command log.
  for (const std::string& secret : {cred.m_Password, cred.m_SuperPin, org.m_Password, org.m_SuperPin, key,
                                    std::string("smtp-secret")})
    for (const auto& file : {Native(GetMoxLogPath() + "moxfremd.log"), m_folder / "commands.log"})
      EXPECT_EQ(testkit::ReadFileBytes(file).find(secret), std::string::npos) << file << " holds a secret";
}

// The error text rule, and the codes some operations take as success.
TEST_F(KeltoConnectTest, ErrorTextsFollowTheAnswer) {
  // The error text comes from the answer. An error code alone gives "Fehler: <code>". An error or
  // message text, under whichever key spelling, gives that text. A transport code gives MoxDPError
  // of it.
  struct Case {
    const char* fault;
    std::string text;
  } cases[] = {
      {R"({"Vantrix.configure": {"keys": [["errorCode", "17"]]}})", "Fehler: 17"},
      {R"({"Vantrix.configure": {"keys": [["ISERROR", "true"], ["error", "kaputt"]]}})", "kaputt"},
      {R"({"Vantrix.configure": {"keys": [["errorcode", "5"], ["ErrorMessage", "Nachricht"]]}})", "Nachricht"},
      {R"({"Vantrix.configure": {"code": 57}})", MoxDPError(57)},
  };
  CKeltoConnect kc;
  std::string error, device, customer;
  // Registering succeeds first; each injected fault then makes only the configure call fail.
  ASSERT_TRUE(kc.VantrixRegister("12345678", device, customer, error));
  for (const auto& c : cases) {
    Faults(c.fault);
    // The error is cleared so that text left by the previous case cannot satisfy the next one.
    error.clear();
    EXPECT_FALSE(kc.VantrixConfigure(true, true, error)) << c.fault;
    EXPECT_EQ(error, c.text) << c.fault;
  }
  // Registration codes choose a prefix: 100 adds "Unerwarteter Fehler:", 200 adds the invalid-data
  // line, and 300 gives the message alone.
  struct Register {
    const char* code;
    std::string text;
  } registers[] = {
      {"100", "Unerwarteter Fehler:\nweg"},
      {"200", "Registrierung fehlgeschlagen wegen ungültiger Daten:\nweg"_ansi},
      {"300", "weg"},
  };
  for (const auto& r : registers) {
    Faults(std::string(R"({"Vantrix.register": {"keys": [["errorCode", ")") + r.code + R"("], ["errorMessage", "weg"]]}})");
    EXPECT_FALSE(kc.VantrixRegister("1", device, customer, error));
    EXPECT_EQ(error, r.text) << r.code;
  }
  // result false with errorCode -4 fails with the code text, unlike the -99011 accepted above.
  Faults(R"({"startInstance": {"pairs": [["result", "false"], ["errorCode", "-4"]]}})");
  EXPECT_FALSE(kc.StartInstance(error));
  EXPECT_EQ(error, "Fehler: -4");
  // -91751, one away from the accepted -91750, is a failure.
  Faults(R"({"Vantrix.setInstallationState": {"keys": [["errorCode", "-91751"]]}})");
  EXPECT_FALSE(kc.VantrixSetInstallationState("Mox", "1", "X", error));
  EXPECT_EQ(error, "Fehler: -91751");
  // Login only returns a bool, so a transport code of 57 can only be seen as false.
  Faults(R"({"login": {"code": 57}})");
  EXPECT_FALSE(kc.Login("K1", "u", "p"));
}

// With the callback, assigning succeeds within the wait. With noServicesCallback, the call waits
// the full 300 ms and fails even though the service is assigned.
TEST_F(KeltoConnectTest, AssignSecureMailServiceWaitsForTheConnectServices) {
  CKeltoConnect kc;
  LoggedIn(kc);
  kc.SetServicesWait(std::chrono::seconds(10));
  EXPECT_TRUE(kc.AssignSecureMailService());

  // The settings are written before the second object registers and logs in.
  Settings(R"({"noServicesCallback": true})");
  CKeltoConnect quiet;
  quiet.SetServicesWait(std::chrono::milliseconds(300));
  SKeltoCredentials cred;
  ASSERT_TRUE(quiet.RegisterDentist("Otto", "Ohne", "otto@test", cred));
  ASSERT_TRUE(quiet.Login(cred.m_KeltoNumber, cred.m_UserName, cred.m_Password));
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(quiet.AssignSecureMailService());
  // The call gives up no earlier than the configured wait.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_TRUE(quiet.IsServiceAssigned("SecureMailClient")) << "assigned, only the callback is missing";
}

// Each copy failure stops the send: either the source is missing, or a second attachment has the
// same name as the first, whose copy is not overwritten. The error starts with the copy text and
// the source path, and no sendMail command is logged.
TEST_F(KeltoConnectTest, SendMailWithAnAttachmentThatCannotBeCopiedSendsNothing) {
  CKeltoConnect kc;
  LoggedIn(kc);
  kc.SetServicesWait(std::chrono::seconds(10));
  ASSERT_TRUE(kc.AssignSecureMailService());
  std::string error, mailId;
  ASSERT_TRUE(kc.SetConfiguration("a@test", "", "a", true, "", "", "", error));
  WriteFile("C:\\Briefe\\a.txt", "A");
  WriteFile("C:\\Andere\\a.txt", "B");
  MAPIMsg msg;
  msg.m_To = {{"B", "b@test"}};
  for (const auto& attachments : std::vector<std::vector<std::string>>{
           {"C:\\Briefe\\fehlt.txt"},                      // missing
           {"C:\\Briefe\\a.txt", "C:\\Andere\\a.txt"}}) {  // a second file of the same name is not overwritten
    msg.m_Attachments = attachments;
    // The log is cleared for each case, so the command check sees only this attempt.
    ClearLog();
    EXPECT_FALSE(kc.SendMail(msg, "P", "", {}, {}, mailId, error));
    EXPECT_EQ(error.rfind("Fehler beim Kopieren des Anhangs:\n" + attachments.back() + " -> C:\\", 0), 0u) << error;
    for (const auto& l : Commands()) EXPECT_NE(l.command, "SecureMailClient.sendMail");
  }
  // Without recipients there is no direct delivery.
  msg.m_To.clear();
  msg.m_Attachments.clear();
  ClearLog();
  // Without recipients, directDelivery is false. The logo adds practiceLogo at index 1, which
  // shifts the later parameters, and the true flag gives PHYSICIAN.
  ASSERT_TRUE(kc.SendMail(msg, "P", "C:\\logo.png", {"A", "B", "", "", true}, {}, mailId, error)) << error;
  auto log = Commands();
  // Exactly one command is logged, so the send issues nothing besides sendMail.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].params[1], json({"practiceLogo", "C:\\logo.png"}));
  EXPECT_EQ(log[0].params[2], json({"directDelivery", "false"}));
  EXPECT_EQ(log[0].params[6], json({"receiverType", "PHYSICIAN"}));
}

TEST_F(KeltoConnectTest, PluginStateIsAskedUntilItIsKnownAndNotForEver) {
  CKeltoConnect kc;
  std::string error;
  Settings(R"({"initializingRounds": 3})");
  // With three rounds configured, the state is asked four times, and the call succeeds once the
  // state is known.
  EXPECT_TRUE(kc.VantrixGetPluginState(error)) << error;
  EXPECT_EQ(Commands().size(), 4u);

  struct Case {
    const char* settings;
    std::string text;
  } cases[] = {
      {R"({"pluginState": "ERROR"})", "Das Update-Modul meldet einen Fehler"},
      {R"({"pluginState": "STOPPED"})", "Unbekannter Fehler: STOPPED"},
      {R"({"initializingRounds": -1})", "Das Update-Modul ist nach der Wartezeit noch nicht bereit (INITIALIZING)."},
  };
  // The 200 ms wait bounds the -1 rounds case, whose state never becomes known and which ends with
  // the time-out text.
  kc.SetPluginStateWait(std::chrono::milliseconds(200));
  for (const auto& c : cases) {
    Settings(c.settings);
    EXPECT_FALSE(kc.VantrixGetPluginState(error));
    EXPECT_EQ(error, c.text);
  }
}

}  // namespace
