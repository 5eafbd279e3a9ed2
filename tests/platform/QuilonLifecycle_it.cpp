// The platform client's life cycle and the connector's threads: starting a
// registered client (a stale shutdown file removed first), stopping it by the
// shutdown file, ending the start thread at once, the status thread's
// messages in order, the consultation window's completion, and no secret in
// the trace.
#include <thread>

#include "QuilonSimFixture.h"
#include "compat/PathMap.h"
#include "host/Trace.h"
#include "host/quilon/DataRelay.h"
#include "platform/QuilonChannel.h"
#include "platform/QuilonSetup.h"
#include "host/records/ZPersonal.h"
#include "host/records/ZPraxis.h"
#include "host/records/ZAdr.h"

namespace {

using namespace std::chrono_literals;
using quilontest::QuilonSimTest;
using Message = std::pair<compat::WPARAM, std::string>;

// A window that records the connector's messages (code, value as text).
class Recorder {
 public:
  Recorder() {
    m_window = compat::CreateMessageWindow([this](compat::HWND, compat::UINT msg, compat::WPARAM w, compat::LPARAM l) {
      if (msg != kQuilonStatusMessage) return compat::LRESULT{0};
      m_messages.emplace_back(w, w == eQlMsgCallback ? std::string(reinterpret_cast<const char*>(l)) : std::to_string(l));
      return compat::LRESULT{0};
    });
  }
  ~Recorder() { compat::DestroyWindow(m_window); }
  // Pumps until `count` messages arrived or the deadline passed.
  const std::vector<Message>& WaitFor(std::size_t count, std::chrono::milliseconds deadline = 15s) {
    auto until = std::chrono::steady_clock::now() + deadline;
    while (m_messages.size() < count && std::chrono::steady_clock::now() < until) compat::PumpMessages(50ms);
    return m_messages;
  }
  compat::HWND Window() const { return m_window; }
  std::vector<Message> m_messages;

 private:
  compat::HWND m_window;
};

TEST_F(QuilonSimTest, StatusThreadPostsInOrder) {
  CMoxQuilon q = Joined();
  Recorder recorder;
  q.SetMsgWnd(recorder.Window());
  struct Row {
    const char* faults;
    std::vector<Message> messages;
  } rows[] = {
      {R"({"getPendingConsultationRequestCount": {"pairs": [["count", "2"]]}})", {{2, "14"}, {3, "2"}}},
      {R"({"getInstitutionNetworkStatus": {"pairs": [["statustype", "ended"]]}})", {{2, "6"}, {3, "0"}, {4, "0"}}},
      {R"({"getInstitutionNetworkStatus": {"code": 57}})", {{2, "7"}, {3, "0"}, {5, "0"}}},
      {"{}", {{2, "3"}, {3, "0"}}},
  };
  for (const auto& row : rows) {
    Faults(row.faults);
    recorder.m_messages.clear();
    {
      CMoxQuilon asking(q);  // going out of scope, it waits for its round
      ASSERT_TRUE(asking.InstitutionNetworkStatusASync());
    }
    compat::PumpMessages(0ms);  // all the round posted: nothing more can follow
    EXPECT_EQ(recorder.m_messages, row.messages) << row.faults;
  }
}

// The connector may go while its status round waits for the client: it waits
// for that round. Requests while a round runs make one more round follow,
// not one each.
TEST_F(QuilonSimTest, StatusRoundsEndWithTheirConnector) {
  Recorder recorder;
  auto q = std::make_unique<CMoxQuilon>(Joined());
  q->SetMsgWnd(recorder.Window());
  Faults(R"({"getInstitutionNetworkStatus": {"delayMs": 300}})");
  auto asked = [this] {  // how often the client was asked for the status
    std::string log = testkit::ReadFileBytes(m_folder / "commands.log");
    std::size_t n = 0;
    for (auto at = log.find("getInstitutionNetworkStatus"); at != std::string::npos;
         at = log.find("getInstitutionNetworkStatus", at + 1))
      ++n;
    return n;
  };
  ClearLog();
  ASSERT_TRUE(q->InstitutionNetworkStatusASync());
  ASSERT_TRUE(quilontest::WaitUntil([&] { return asked() == 1; }));
  ASSERT_TRUE(q->InstitutionNetworkStatusASync());
  ASSERT_TRUE(q->InstitutionNetworkStatusASync());
  EXPECT_EQ(recorder.WaitFor(4).size(), 4u);
  ASSERT_TRUE(quilontest::WaitUntil([&] { return asked() == 2; }));

  recorder.m_messages.clear();
  ASSERT_TRUE(q->InstitutionNetworkStatusASync());
  ASSERT_TRUE(quilontest::WaitUntil([&] { return asked() == 3; }));
  q.reset();  // while the client holds the answer back
  compat::PumpMessages(0ms);
  EXPECT_EQ(recorder.m_messages, (std::vector<Message>{{2, "3"}, {3, "0"}}));
  EXPECT_EQ(asked(), 3u);
}

TEST_F(QuilonSimTest, ConsultationWindowOnceAtATime) {
  CMoxQuilon q = Joined();
  Recorder recorder;
  q.SetMsgWnd(recorder.Window());
  Faults(R"({"showConsultationClient": {"completeWhen": "closed", "completionText": "geschlossen"}})");
  ASSERT_TRUE(q.ShowConsultationClient().IsOK());
  SQuilonError second = q.ShowConsultationClient();
  EXPECT_EQ(second.m_Code, -2);
  EXPECT_EQ(second.m_Text, MoxDPError(-2));
  testkit::WriteFileBytes(m_folder / "closed", "");  // the platform's window closes
  EXPECT_EQ(recorder.WaitFor(1), (std::vector<Message>{{1, "geschlossen"}}));
  EXPECT_TRUE(q.ShowConsultationClient().IsOK());  // the completion freed it
  EXPECT_EQ(recorder.WaitFor(2).size(), 2u);
  EXPECT_TRUE(q.EditConfiguration().IsOK());
}

TEST_F(QuilonSimTest, NoSecretInTraceOrLogs) {
  SetKtTraceLevel(3);
  CMoxQuilon q = Joined();
  std::string id;
  ASSERT_TRUE(q.CreateProUser("anna@praxis.invalid", "Geheim-4711", true, nullptr, {}, id).IsOK());
  std::string url;
  ASSERT_TRUE(q.GetAppUrl(eQlAppECalendar, "", "anna", "Geheim-4711", url).IsOK());
  SetKtTraceLevel(-1);
  std::string channel = testkit::ReadFileBytes(m_folder / "port");
  std::string token = channel.substr(channel.find('=') + 1, 64);
  ASSERT_EQ(q.m_SuperPIN.size(), 6u);
  std::string trace = testkit::ReadFileBytes(Native(GetMoxLogPath() + "moxfremd.log"));
  EXPECT_NE(trace.find("createProUser"), std::string::npos);
  for (const auto& file : {trace, testkit::ReadFileBytes(m_folder / "commands.log"),
                           testkit::ReadFileBytes(m_sim->LogFile())})
    for (const std::string& secret : {q.m_SuperPIN, token, std::string("Geheim-4711")})
      EXPECT_EQ(file.find(secret), std::string::npos) << secret;
  auto mode = std::filesystem::status(m_folder / "port").permissions();
  EXPECT_EQ(mode & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
}

class QuilonClientTest : public testkit::PracticeDbRoot {
 protected:
  void TearDown() override {
    CMoxQuilon q;
    q.Stop();
    WaitUntilEnded();
    PracticeDbRoot::TearDown();
  }
  // Not answering and its channel file removed.
  bool WaitUntilEnded() {
    for (int i = 0; i < 150; ++i, std::this_thread::sleep_for(100ms))
      if (!CMoxQuilon().IsRunning() && !std::filesystem::exists(Folder() / "port")) return true;
    return false;
  }
  std::filesystem::path Folder() const { return Native("C:\\Programme\\Quilon"); }
};

TEST_F(QuilonClientTest, StartRemovesAStaleShutdownAndStopEndsTheClient) {
  ASSERT_TRUE(platform::InstallQuilonClient().ok());
  EXPECT_EQ(CMoxQuilon::GetQuilonClientPath(), "C:\\Programme\\Quilon\\Quilon.exe");
  testkit::WriteFileBytes(Folder() / "shutdown", "shutdown");
  CMoxQuilon q;
  EXPECT_TRUE(q.IsInstalled(false));
  ASSERT_TRUE(q.Start());
  EXPECT_FALSE(std::filesystem::exists(Folder() / "shutdown"));
  EXPECT_TRUE(q.IsRunning());
  EXPECT_TRUE(q.IsInstalled(true));

  Recorder recorder;  // the start thread finds it running and reports
  q.SetMsgWnd(recorder.Window());
  ASSERT_TRUE(q.StartASync());
  EXPECT_EQ(recorder.WaitFor(1), (std::vector<Message>{{0, "0"}}));

  ASSERT_TRUE(q.Stop());
  EXPECT_EQ(testkit::ReadFileBytes(Folder() / "shutdown"), "shutdown");
  auto others = std::filesystem::perms::others_read | std::filesystem::perms::others_write;
  EXPECT_EQ(std::filesystem::status(Folder() / "shutdown").permissions() & others, others);  // for every user
  EXPECT_TRUE(WaitUntilEnded());
  EXPECT_FALSE(std::filesystem::exists(Folder() / "port"));
}

// A client path without a backslash is asked with "-quit", and Stop waits for
// that program: the client has ended when it returns, with no shutdown file.
TEST_F(QuilonClientTest, QuitEndsTheClientWithoutAShutdownFile) {
  ASSERT_TRUE(platform::InstallQuilonClient().ok());
  CMoxQuilon q;
  ASSERT_TRUE(q.Start());
  ASSERT_TRUE(platform::quilon::StopClientAt("C:/Programme/Quilon/Quilon.exe"));
  EXPECT_FALSE(std::filesystem::exists(Folder() / "shutdown"));
  EXPECT_FALSE(std::filesystem::exists(Folder() / "port"));
  EXPECT_TRUE(WaitUntilEnded());
}

// A client that takes every question but never answers in time: the start
// gives up after the client time-out as a whole, not a relay time-out per
// question (60 of them).
TEST_F(QuilonClientTest, StartGivesUpOnAClientThatNeverAnswers) {
  ASSERT_TRUE(platform::InstallQuilonClient().ok());
  ASSERT_TRUE(compat::RegWriteString(compat::HKEY_LOCAL_MACHINE, host::quilon::kRelayKey, "Timeout", "1").ok());
  ASSERT_TRUE(compat::RegWriteString(compat::HKEY_LOCAL_MACHINE, host::quilon::kRelayKey, "ClientTimeout", "3").ok());
  testkit::WriteFileBytes(Folder() / "faults.json", R"({"findHostId": {"delayMs": 600000}})");
  CMoxQuilon q;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(q.Start());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
  std::filesystem::remove(Folder() / "faults.json");
}

TEST_F(QuilonClientTest, StopSaysWhenItCannotAsk) {
  EXPECT_FALSE(CMoxQuilon().Stop());  // nothing installed
  EXPECT_FALSE(platform::quilon::StopClientAt("C:/Programme/Nirgends/Quilon.exe"));
  ASSERT_TRUE(platform::InstallQuilonClient().ok());
  std::filesystem::create_directories(Folder() / "shutdown");  // the file cannot be written
  EXPECT_FALSE(CMoxQuilon().Stop());
  std::filesystem::remove(Folder() / "shutdown");
}

TEST_F(QuilonClientTest, KillASyncEndsTheStartThreadAtOnce) {
  std::filesystem::create_directories(Folder());
  testkit::WriteFileBytes(Folder() / "Quilon.exe", "#!/bin/sh\nexit 0\n");
  std::filesystem::permissions(Folder() / "Quilon.exe", std::filesystem::perms::owner_all);
  ASSERT_TRUE(compat::RegWriteString(compat::HKEY_CURRENT_USER, host::quilon::kClientKey, "Path",
                                     "C:\\Programme\\Quilon\\").ok());
  ASSERT_TRUE(compat::RegWriteString(compat::HKEY_CURRENT_USER, host::quilon::kClientKey, "Filename", "Quilon.exe").ok());
  ASSERT_TRUE(compat::RegWriteString(compat::HKEY_LOCAL_MACHINE, host::quilon::kRelayKey, "ClientTimeout", "600").ok());
  Recorder recorder;
  CMoxQuilon q(recorder.Window());
  ASSERT_TRUE(q.StartASync());
  std::this_thread::sleep_for(300ms);
  auto start = std::chrono::steady_clock::now();
  q.KillASync();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);  // not the ten minutes the start would wait
  EXPECT_FALSE(q.m_StartThread);
  compat::PumpMessages(50ms);
  EXPECT_TRUE(recorder.m_messages.empty());
}

}  // namespace

namespace {

// The six values live on the practice record: loaded, cleared on
// deactivation (practice id and contact person kept) and looked for across
// the practices.
class QuilonStoredValuesTest : public testkit::PracticeDbRoot {
 protected:
  void AddPractice(const std::string& key, std::vector<std::string> values) {
    CZPraxis praxis;
    praxis.m_PraxisId = key;
    ASSERT_EQ(praxis.Write(), kKtOk);
    ASSERT_EQ(praxis.SetQuilonDaten(values), kKtOk);
  }
  std::vector<std::string> Stored(const std::string& key) {
    CZPraxis praxis(dbDatabaseRO);
    praxis.m_PraxisId = key;
    EXPECT_EQ(praxis.GetByK1(kKtExact), kKtOk);
    std::vector<std::string> values;
    praxis.GetQuilonDaten(values);
    return values;
  }
};

TEST_F(QuilonStoredValuesTest, LoadDeactivateAndFindOtherInstitutions) {
  AddPractice(" 1", {"P1", "SP1", "QL-1", "INST-1", "123456", "six"});
  AddPractice(" 2", {"P2", "SP2", "", "", "", ""});
  CMoxQuilon q;
  q.Init(" 1");
  EXPECT_TRUE(q.IsInit());
  EXPECT_EQ(q.m_SuperPIN, "123456");
  EXPECT_TRUE(CMoxQuilon::HasInstitutionUid());
  EXPECT_EQ(q.FindOtherUID(), "");  // only its own
  AddPractice(" 3", {"P3", "SP3", "QL-3", "INST-3", "", ""});
  EXPECT_EQ(q.FindOtherUID(), "QL-3");
  dbQuilonGlobal = true;
  EXPECT_EQ(q.FindOtherUID(), "");  // one institution system-wide
  dbQuilonGlobal = false;

  q.InstitutionDeactivated();
  EXPECT_FALSE(q.IsInit());
  EXPECT_EQ(Stored(" 1"), (std::vector<std::string>{"P1", "SP1", "", "", "", ""}));
  CMoxQuilon other;
  other.Init(" 3");
  other.InstitutionDeactivated();
  EXPECT_FALSE(CMoxQuilon::HasInstitutionUid());
}

// The booking-synchronisation decision is asked once per process, also when
// it was "no".
TEST_F(QuilonSimTest, BookingSyncIsAskedOnce) {
  CMoxQuilon q = Joined();
  ClearLog();
  EXPECT_FALSE(q.HasTavroSync());  // WebAccess not joined
  EXPECT_FALSE(q.HasTavroSync());
  auto logged = Commands();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].command, "getFeatureStatusOfInstitution");
  EXPECT_EQ(logged[0].params.back(), nlohmann::json::array({"featureid", "WebAccess"}));
}

TEST_F(QuilonSimTest, WindowsOfThePlatformSendOriginAndInstitution) {
  CMoxQuilon q = Joined();
  Recorder recorder;
  q.SetMsgWnd(recorder.Window());
  Faults(R"({"showConsultationClient": {"completeMs": 10}})");
  ClearLog();
  ASSERT_TRUE(q.ShowConsultationClient().IsOK());
  ASSERT_TRUE(q.EditConfiguration().IsOK());
  EXPECT_EQ(recorder.WaitFor(1).size(), 1u);  // closed again before the client ends
  auto logged = Commands();
  ASSERT_EQ(logged.size(), 2u);
  auto head = nlohmann::json::array({{"originid", MoxDPGetHostId()}, {"qlinstitutionuid", q.m_InstitutionUID}});
  EXPECT_EQ(logged[0].command, "showConsultationClient");
  EXPECT_EQ(logged[0].params, head);
  EXPECT_EQ(logged[1].command, "editConfiguration");
  EXPECT_EQ(logged[1].params, head);
}

}  // namespace

namespace {

// The practice's contact data: the owner's address under the practice id,
// each output cut to its length; the contact person through the service
// provider's personnel record.
TEST_F(QuilonStoredValuesTest, InstitutionDataFromTheOwnerAndTheContactPerson) {
  CZAdr owner;
  owner.m_AdrNr = "P1", owner.m_Titel = "Dr.", owner.m_Vorname = "Anna", owner.m_NamensVorsatz = "von";
  owner.m_Name = "Berg", owner.m_TelGeschaeft = "0431 / 12-34", owner.m_EMail = " praxis@berg.invalid ";
  owner.m_Ort = std::string(60, 'K'), owner.m_Strasse = "Holstenstr. 1", owner.m_PLZ = "24103-12345", owner.m_Land = "d";
  ASSERT_EQ(owner.Write(), kKtOk);
  CZLeb leb;
  leb.m_LebId = "L1", leb.m_GueltigAb = "20000101", leb.m_PersNr = "7";
  ASSERT_EQ(leb.Write(), kKtOk);
  CZPersonalAdr person;
  person.m_PersNr = "7", person.m_AdrNr = "A7", person.m_Vorname = "Ben", person.m_Name = "Kurz";
  ASSERT_EQ(person.Write(), kKtOk);
  CMoxQuilon q;
  q.m_PraxisId = "P1", q.m_AnsprechpartnerKey = "L1";
  std::string out[9];
  q.GetInstitutionData(out[0], out[1], out[2], out[3], out[4], out[5], out[6], out[7], out[8]);
  EXPECT_EQ(out[0], "Ben Kurz");
  EXPECT_EQ(out[1], "04311234");
  EXPECT_EQ(out[2], "Dr. Anna von Berg");
  EXPECT_EQ(out[3], "praxis@berg.invalid");
  EXPECT_EQ(out[4], std::string(50, 'K'));
  EXPECT_EQ(out[5], "de");
  EXPECT_EQ(out[6], "");
  EXPECT_EQ(out[7], "Holstenstr. 1");
  EXPECT_EQ(out[8], "24103-1234");
  owner.m_Land = "AUT";
  ASSERT_EQ(owner.Rewrite(), kKtOk);
  q.m_AnsprechpartnerKey = "L9";  // no such service provider
  q.GetInstitutionData(out[0], out[1], out[2], out[3], out[4], out[5], out[6], out[7], out[8]);
  EXPECT_EQ(out[5], "AU");
  EXPECT_EQ(out[0], "");
}

// EsRemoteCommandResponse(number, A, B, C) hands the relay B, number, A, C.
TEST_F(QuilonSimTest, RemoteCommandResponseOrdersItsArguments) {
  EXPECT_TRUE(CMoxQuilon::EsRemoteCommandResponse(5, "text-a", "id-b", "detail-c").IsOK());
  std::string log = testkit::ReadFileBytes(m_folder / "commands.log");
  EXPECT_NE(log.find(R"("params":[["commandid","id-b"],["status","5"],["text","text-a"],["detail","detail-c"]])"),
            std::string::npos) << log;
}

}  // namespace
