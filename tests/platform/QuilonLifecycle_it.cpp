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
    ASSERT_TRUE(q.InstitutionNetworkStatusASync());
    EXPECT_EQ(recorder.WaitFor(row.messages.size()), row.messages) << row.faults;
    compat::PumpMessages(100ms);  // nothing more follows
    EXPECT_EQ(recorder.m_messages.size(), row.messages.size()) << row.faults;
  }
}

TEST_F(QuilonSimTest, ConsultationWindowOnceAtATime) {
  CMoxQuilon q = Joined();
  Recorder recorder;
  q.SetMsgWnd(recorder.Window());
  Faults(R"({"showConsultationClient": {"completeMs": 500, "completionText": "geschlossen"}})");
  ASSERT_TRUE(q.ShowConsultationClient().IsOK());
  SQuilonError second = q.ShowConsultationClient();
  EXPECT_EQ(second.m_Code, -2);
  EXPECT_EQ(second.m_Text, MoxDPError(-2));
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
  Recorder recorder;
  CMoxQuilon q(recorder.Window());
  ASSERT_TRUE(q.StartASync());
  std::this_thread::sleep_for(300ms);
  auto start = std::chrono::steady_clock::now();
  q.KillASync();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  EXPECT_FALSE(q.m_StartThread);
  compat::PumpMessages(50ms);
  EXPECT_TRUE(recorder.m_messages.empty());
}

}  // namespace
