// CallVDDSiDENTMethod against the simulated service (mox-ident on loopback):
// every answer the service can give ends in its result or its one message,
// the busy notice closed and the old result kept on failure.
#include <gtest/gtest.h>

#include "host/Md5.h"
#include "host/Trace.h"
#include "imaging/ident/IdentSettings.h"
#include "moxfremd/VddsIdent.h"
#include "support/CodePage.h"
#include "testkit/CliRun.h"
#include "testkit/LoopbackSim.h"
#include "testkit/RecordingHost.h"
#include "testkit/TestRoot.h"

namespace {

using imaging::ident::WriteIdentSetting;
using support::Ansi;

// Each section after [Service] is a method name that the simulator answers. Code, Text, Message,
// Key, Answer and DelayMs shape that answer. [Service] holds the user and digest input the
// simulator expects; UserAndDigestComeFromTheSettings shows that a call with other settings is
// logged as user=bad or pwd=bad.
constexpr const char* kConfig =
    "[Service]\nUser=abfrage_mox\nDigestInput=MoxFremd-VDDS-iDENT\n"
    "[Abfrage]\nCode=0\nText=Patient {PatNr} {Name}\nKey=Schluessel\n"
    "[GetVersion]\nText=1.0\n"
    "[Gesperrt]\nCode=3\nMessage=Zugang f\xC3\xBCr Sie gesperrt\n"
    "[Code7]\nCode=7\n"
    "[Server500]\nAnswer=http500\n"
    "[OhneErgebnis]\nAnswer=noresult\n"
    "[KeyNull]\nText=x\nAnswer=keylen0\n"
    "[Kaputt]\nText=Hallo Welt\nAnswer=badbase64\n"
    "[Riesig]\nText=x\nAnswer=huge\n"
    "[Langsam]\nText=spaet\nAnswer=slow\nDelayMs=200\n"
    "[FalscherSchluessel]\nText=Geheimer Text\nAnswer=wrongkey\n"
    "[Still]\nAnswer=silent\n";

// Starts the mox-ident plugin on loopback with the config written under Root()/sim. It then points
// the Url setting at the simulator and sets the Timeout to 2, so the time-out rows end quickly. A
// port of 0 means the simulator did not come up.
class IdentSimTest : public testkit::TestRoot {
 protected:
  void SetUp() override {
    TestRoot::SetUp();
    testkit::WriteFileBytes(Root() / "sim" / "ident.ini", kConfig);
    m_sim = std::make_unique<testkit::LoopbackSim>(testkit::PluginPath("mox-ident"),
                                                   std::vector<std::string>{"--config", (Root() / "sim" / "ident.ini").string()},
                                                   Root() / "sim");
    ASSERT_NE(m_sim->Port(), 0);
    ASSERT_TRUE(WriteIdentSetting("Url", m_sim->Url("/vdds_ident.asmx")).ok());
    ASSERT_TRUE(WriteIdentSetting("Timeout", "2").ok());
  }
  // Calls the method; the result starts as "alt".
  bool Call(const std::string& method, const std::vector<std::pair<std::string, std::string>>& params,
            std::string& result) {
    // The "alt" sentinel lets each failing test check that the previous result survives.
    result = "alt";
    // "Bitte warten" is the busy notice, and it shows up as the first host line of every call.
    return CallVDDSiDENTMethodList(nullptr, "Bitte warten", method, result, params);
  }
  // The simulator's lines about calls ("call METHOD user=.. pwd=.. params=..").
  std::vector<std::string> SimCalls() const {
    std::vector<std::string> calls;
    // The simulator log also holds other lines; only those starting with "call " (rfind at
    // position 0) are kept, in order.
    std::istringstream in(testkit::ReadFileBytes(m_sim->LogFile()));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("call ", 0) == 0) calls.push_back(line);
    return calls;
  }

  // The host records every box as "kind|title|text", for example "KeinHalt|Mox|Bitte warten" for
  // the busy notice and "Halt|Mox|..." for an error.
  testkit::RecordingHost m_host;
  std::unique_ptr<testkit::LoopbackSim> m_sim;
};

// "Unbekannt" has no config section and ends in the same 500 message as Server500. The
// missing-block message carries the method name, as in '<OhneErgebnisResult'. An answer too large
// (Riesig) is reported as a missing result block. Langsam's 200 ms delay stays within the 2-second
// time-out.
TEST_F(IdentSimTest, EveryAnswerEndsInItsResultOrItsMessage) {
  const std::string decipher = Ansi("Fehler beim Entschlüsseln der Ergebnisdaten!");
  struct Row {
    const char* method;
    std::string message;  // empty: success
    std::string result;
  } rows[] = {
      {"Abfrage", "", "Patient 1001 M\xFCller"},
      {"Langsam", "", "spaet"},
      {"Gesperrt", Ansi("Fehler: 3 - Zugang für Sie gesperrt"), ""},
      {"Code7", "Fehler: 7", ""},
      {"Server500", "Fehlermeldung vom VDDS-Server: 500", ""},
      {"Unbekannt", "Fehlermeldung vom VDDS-Server: 500", ""},
      {"OhneErgebnis", "Fehler in den Ergebnisdaten: '<OhneErgebnisResult'!", ""},
      {"KeyNull", decipher, ""},
      {"Kaputt", decipher, ""},
      {"Riesig", "Fehler in den Ergebnisdaten: '<RiesigResult'!", ""},
  };
  for (const auto& row : rows) {
    // The boxes are cleared per row, so each row compares only its own lines.
    m_host.Boxes().Clear();
    std::string result;
    bool ok = Call(row.method, {{"PatNr", "1001"}, {"Name", "M\xFCller"}}, result);
    EXPECT_EQ(ok, row.message.empty()) << row.method;
    EXPECT_EQ(result, row.message.empty() ? row.result : "alt") << row.method;
    // Every row shows the busy notice first; failing rows add exactly one error box after it, and
    // WaitOpen must be false afterwards.
    std::vector<std::string> lines = {"KeinHalt|Mox|Bitte warten"};
    if (!row.message.empty()) lines.push_back("Halt|Mox|" + row.message);
    EXPECT_EQ(m_host.Lines(), lines) << row.method;
    EXPECT_FALSE(m_host.Boxes().WaitOpen()) << row.method;
  }
}

// With a wrong key the call still succeeds, and result holds something other than both the plain
// text and "alt".
TEST_F(IdentSimTest, WrongKeyGivesTheServiceTextUndecipheredWithoutACrash) {
  std::string result;
  EXPECT_TRUE(Call("FalscherSchluessel", {}, result));
  EXPECT_NE(result, "Geheimer Text");
  EXPECT_NE(result, "alt");
}

// The variadic form reads name/value pairs up to the first nullptr in either position. "B",
// nullptr stops after A=1, and "A", "1", nullptr, "2" stops at the null name, so both log
// "params=A=1".
TEST_F(IdentSimTest, ParameterListEndsAtTheFirstNullNameOrValue) {
  std::string result;
  EXPECT_TRUE(CallVDDSiDENTMethod(nullptr, "b", "GetVersion", result, nullptr));
  EXPECT_EQ(result, "1.0");
  EXPECT_TRUE(CallVDDSiDENTMethod(nullptr, "b", "GetVersion", result, "A", "1", "B", nullptr, "C", "3", nullptr));
  EXPECT_TRUE(CallVDDSiDENTMethod(nullptr, "b", "GetVersion", result, "A", "1", nullptr, "2"));
  EXPECT_EQ(SimCalls(), (std::vector<std::string>{"call GetVersion user=ok pwd=ok params=",
                                                  "call GetVersion user=ok pwd=ok params=A=1",
                                                  "call GetVersion user=ok pwd=ok params=A=1"}));
}

// Changing DigestInput makes the simulator log pwd=bad, and changing User makes it log user=bad.
// Both calls fail with the service's refusal text after the busy notice.
TEST_F(IdentSimTest, UserAndDigestComeFromTheSettings) {
  std::string result;
  ASSERT_TRUE(WriteIdentSetting("DigestInput", "anders").ok());
  EXPECT_FALSE(Call("GetVersion", {}, result));
  ASSERT_TRUE(WriteIdentSetting("DigestInput", "MoxFremd-VDDS-iDENT").ok());
  ASSERT_TRUE(WriteIdentSetting("User", "jemand").ok());
  EXPECT_FALSE(Call("GetVersion", {}, result));
  EXPECT_EQ(m_host.Texts(), (std::vector<std::string>{"Bitte warten", "Fehler: 1 - Anmeldung abgelehnt",
                                                     "Bitte warten", "Fehler: 1 - Anmeldung abgelehnt"}));
  EXPECT_EQ(SimCalls(), (std::vector<std::string>{"call GetVersion user=ok pwd=bad params=",
                                                  "call GetVersion user=bad pwd=ok params="}));
}

// Sending failures (the silent service, a closed port) differ from opening failures (an unreadable
// portfile placeholder, a non-http scheme). A parameter name with a space fails while the request
// is built, with error 2. Each row must fail within 20 seconds and keep "alt".
TEST_F(IdentSimTest, ConnectionAndRequestFailures) {
  struct Row {
    const char* tag;
    std::string url;
    const char* method;
    std::vector<std::pair<std::string, std::string>> params;
    std::string message;
  } rows[] = {
      {"silent service, time-out", m_sim->Url("/vdds_ident.asmx"), "Still", {},
       "Fehler beim Senden der Anfrage an den VDDS-Server!"},
      {"nobody listening", "http://127.0.0.1:1/vdds_ident.asmx", "GetVersion", {},
       "Fehler beim Senden der Anfrage an den VDDS-Server!"},
      {"simulator not running", "http://127.0.0.1:{portfile:C:\\Sim\\none}/vdds_ident.asmx", "GetVersion", {},
       Ansi("Fehler beim Öffnen der Internetverbindung!")},
      {"not http", "ftp://127.0.0.1/vdds_ident.asmx", "GetVersion", {},
       Ansi("Fehler beim Öffnen der Internetverbindung!")},
      {"parameter name", m_sim->Url("/vdds_ident.asmx"), "GetVersion", {{"kein Name", "1"}},
       "Fehler 2 beim Zusammenstellen der Anfrage!"},
  };
  for (const auto& row : rows) {
    m_host.Boxes().Clear();
    // The Url setting persists across rows; every row writes its own before calling.
    ASSERT_TRUE(WriteIdentSetting("Url", row.url).ok());
    std::string result;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Call(row.method, row.params, result)) << row.tag;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << row.tag;
    EXPECT_EQ(result, "alt") << row.tag;
    EXPECT_EQ(m_host.Texts(), (std::vector<std::string>{"Bitte warten", row.message})) << row.tag;
  }
}

// Trace level 3 records three calls: a success, a server error and a connection failure. Level -1
// then ends tracing before the log is read.
TEST_F(IdentSimTest, PasswordAndDigestInputNeverReachALogFile) {
  SetKtTraceLevel(3);
  std::string result;
  EXPECT_TRUE(Call("Abfrage", {{"PatNr", "1"}}, result));
  EXPECT_FALSE(Call("Server500", {}, result));
  ASSERT_TRUE(WriteIdentSetting("Url", "http://127.0.0.1:1/vdds_ident.asmx").ok());
  EXPECT_FALSE(Call("Abfrage", {}, result));
  SetKtTraceLevel(-1);
  std::string logs = testkit::ReadFileBytes(Native("C:\\Mox\\Log\\moxfremd.log"));
  // Checks that tracing really wrote the calls, so the absence checks below are not passed by an
  // empty log.
  EXPECT_NE(logs.find("VDDS iDENT Abfrage"), std::string::npos) << "the calls were traced";
  logs += testkit::ReadFileBytes(m_sim->LogFile());
  // The simulator's log is added too, and neither the digest input nor its uppercase MD5 hex may
  // appear anywhere.
  for (const std::string& secret : {host::Md5HexUpper("MoxFremd-VDDS-iDENT"), std::string("MoxFremd-VDDS-iDENT")}) {
    EXPECT_EQ(logs.find(secret), std::string::npos) << secret;
  }
}

// The CLI on a demo root: init points the setting at the simulator's port file.
TEST_F(IdentSimTest, CliOnADemoRootCallsTheSimulator) {
  // "init --demo" writes a demo simulator config under drive_c/Mox/Sim/VDDSiDENT, and the
  // simulator is started from that folder. The CLI prints "true"/"false" and the result on stdout,
  // and the error box on stderr. A parameter name without its value ends with exit code 2.
  auto root = Root() / "demo";
  std::filesystem::create_directories(root);
  ASSERT_EQ(testkit::RunCli(root, "init --demo").rc, 0);
  auto folder = root / "drive_c" / "Mox" / "Sim" / "VDDSiDENT";
  testkit::LoopbackSim demo(testkit::PluginPath("mox-ident"), {"--config", (folder / "ident.ini").string()}, folder);
  ASSERT_NE(demo.Port(), 0);
  auto ok = testkit::RunCli(root, "call CallVDDSiDENTMethod 'Bitte warten' Abfrage PatNr 1001");
  EXPECT_EQ(ok.rc, 0);
  EXPECT_EQ(ok.out, "true\nresult=Patient 1001: Identifikation bestaetigt\n");
  auto refused = testkit::RunCli(root, "call CallVDDSiDENTMethod 'Bitte warten' Sperre");
  EXPECT_EQ(refused.out, "false\nresult=\n");
  EXPECT_NE(refused.err.find("Halt|Mox|Fehler: 3 - Zugang gesperrt"), std::string::npos) << refused.err;
  EXPECT_EQ(testkit::RunCli(root, "call CallVDDSiDENTMethod b Abfrage PatNr").rc, 2) << "a name without its value";
}

}  // namespace
