// The automation server's transport in this process, with raw clients that
// misbehave: half a request, an answer never taken, requests sent together.
#include "compat/AutomationServer.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "compat/AutomationChannel.h"
#include "compat/posix/UnixSocket.h"
#include "testkit/TestRoot.h"

namespace {

using namespace compat;
using namespace compat::automation;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr DISPID kEcho = 1, kFill = 2;
constexpr std::int32_t kLarge = 8 << 20;  // more than the socket buffers of both sides hold

Request Call(DISPID id, Variant arg) { return Request{Op::Invoke, kRootObject, id, DISPATCH_METHOD, {}, {std::move(arg)}}; }
Request Echo(std::string text) { return Call(kEcho, Variant::Bstr(std::move(text))); }

std::string Frame(const Request& r) {
  std::string payload = EncodeRequest(r);
  return FramePrefix(payload.size()) + payload;
}

class AutomationServerTest : public testkit::TestRoot {
 protected:
  void TearDown() override {
    for (int fd : m_raw) posix::CloseSocket(fd);
    if (m_ended.valid() && m_ended.wait_for(10s) != std::future_status::ready)
      ADD_FAILURE() << "the server did not end after its last client had gone";
    TestRoot::TearDown();
  }

  // Runs a server with an echoing object on a thread of its own.
  void Start(std::chrono::milliseconds readTimeout) {
    std::packaged_task<int()> run([path = Socket(), readTimeout] {
      AutomationServer server([] {
        auto root = std::make_shared<ServerObject>();
        root->AddMember(kEcho, "Echo", [](Invocation& call) {
          call.result = call.args.at(0);
          return S_OK;
        });
        root->AddMember(kFill, "Fill", [](Invocation& call) {
          call.result = Variant::Bstr(std::string(static_cast<std::size_t>(call.I4(0).value_or(0)), 'x'));
          return S_OK;
        });
        return root;
      });
      return server.Run({path.string(), readTimeout});
    });
    m_ended = run.get_future();
    std::thread(std::move(run)).detach();  // waited for through m_ended
  }
  std::filesystem::path Socket() const { return Root() / "echo.sock"; }

  // A raw connection, closed at the end of the test.
  int Raw() { return m_raw.emplace_back(Connect()); }
  int Connect() {
    const auto deadline = Clock::now() + 10s;
    for (;;) {
      auto fd = posix::ConnectUnix(Socket());
      if (fd) return *fd;
      if (Clock::now() > deadline) {
        ADD_FAILURE() << fd.error().message;
        return -1;
      }
      std::this_thread::sleep_for(10ms);  // the server is still starting
    }
  }
  // A client that sends half a request, and one that asks for an answer
  // larger than its socket holds and never reads it.
  void Stall(int& halfRequest, int& notReading) {
    halfRequest = Raw();
    ASSERT_TRUE(posix::SendAll(halfRequest, Frame(Echo("cut")).substr(0, 9), Clock::now() + 10s));
    notReading = Raw();
    ASSERT_TRUE(posix::SendAll(notReading, Frame(Call(kFill, Variant::I4(kLarge))), Clock::now() + 10s));
  }

  std::future<int> m_ended;
  std::vector<int> m_raw;
};

TEST_F(AutomationServerTest, StalledClientsHoldUpNoOtherClient) {
  Start(10s);
  Channel first(Connect(), "first"), second(Connect(), "second");
  int halfRequest = -1, notReading = -1;
  Stall(halfRequest, notReading);
  for (int i = 0; i < 3; ++i) {
    for (Channel* c : {&first, &second}) {
      c->SetTimeout(5s);  // well below the server's read time-out, which is what a stall would cost
      std::string text = "call " + std::to_string(i);
      auto answer = c->Exchange(Echo(text));
      ASSERT_TRUE(answer) << answer.error().message;
      EXPECT_EQ(answer->result.strVal, text);
    }
  }
}

TEST_F(AutomationServerTest, StalledClientsAreDisconnectedAtTheReadTimeout) {
  Start(300ms);
  int halfRequest = -1, notReading = -1;
  Stall(halfRequest, notReading);
  ASSERT_EQ(m_ended.wait_for(10s), std::future_status::ready) << "a stalled client kept the server running";
  EXPECT_EQ(m_ended.get(), 0);
  auto rest = posix::ReceiveExact(halfRequest, 1, Clock::now() + 1s);
  ASSERT_FALSE(rest);
  EXPECT_EQ(rest.error().message, "closed");
  auto prefix = posix::ReceiveExact(notReading, 4, Clock::now() + 1s);
  ASSERT_TRUE(prefix) << prefix.error().message;
  ASSERT_GT(FrameLength(*prefix).value_or(0), static_cast<std::uint32_t>(kLarge));
  auto answer = posix::ReceiveExact(notReading, *FrameLength(*prefix), Clock::now() + 10s);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().message, "closed");  // cut off where the client stopped taking it
}

TEST_F(AutomationServerTest, RequestsSentTogetherAreAnsweredInOrder) {
  Start(10s);
  int fd = Raw();
  Request release;
  release.op = Op::Release;
  release.object = 5;
  ASSERT_TRUE(posix::SendAll(fd, Frame(Echo("one")) + Frame(release) + Frame(Echo("two")), Clock::now() + 10s));
  for (const char* expected : {"one", "two"}) {
    auto prefix = posix::ReceiveExact(fd, 4, Clock::now() + 10s);
    ASSERT_TRUE(prefix) << prefix.error().message;
    auto body = posix::ReceiveExact(fd, FrameLength(*prefix).value_or(0), Clock::now() + 10s);
    ASSERT_TRUE(body) << body.error().message;
    auto answer = DecodeAnswer(*body);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->result.strVal, expected);
  }
}

}  // namespace
