// Whole sends and reads over a local socket against a peer that reads, and
// one that does not.
#include "compat/posix/UnixSocket.h"

#include <gtest/gtest.h>

#include <future>

#include "testkit/TestRoot.h"

namespace {

using namespace compat::posix;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Each test gets a connected pair: m_client comes from ConnectUnix and m_peer from accepting on
// m_listen. All three descriptors are closed in TearDown.
class UnixSocketTest : public testkit::TestRoot {
 protected:
  void SetUp() override {
    TestRoot::SetUp();
    auto listening = ListenUnix(Root() / "s.sock");
    ASSERT_TRUE(listening) << listening.error().message;
    m_listen = *listening;
    auto connected = ConnectUnix(Root() / "s.sock");
    ASSERT_TRUE(connected) << connected.error().message;
    m_client = *connected;
    // The connect happens before the accept, so the connection is already queued when
    // AcceptPending runs on the same thread.
    m_peer = AcceptPending(m_listen);
    ASSERT_GE(m_peer, 0);
  }
  void TearDown() override {
    // A test may already have closed m_peer and set it to -1, and CloseSocket then receives -1.
    for (int fd : {m_client, m_peer, m_listen}) CloseSocket(fd);
    TestRoot::TearDown();
  }
  // More than the socket buffers of both sides hold.
  static std::string Bytes() {
    // 4 << 20 is 4,194,304 bytes.
    std::string bytes(4 << 20, '\0');
    // The pattern repeats every 251 bytes, so a lost, repeated or shifted block changes the
    // compared bytes.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
    return bytes;
  }

  int m_listen = -1, m_client = -1, m_peer = -1;
};

TEST_F(UnixSocketTest, ASendToAPeerThatDoesNotReadEndsAtItsDeadline) {
  const std::string bytes = Bytes();
  const auto deadline = Clock::now() + 300ms;
  auto send = std::async(std::launch::async, [&] { return SendAll(m_client, bytes, deadline); });
  // The test waits up to 10 s past the deadline before treating the send as hung.
  if (send.wait_until(deadline + 10s) != std::future_status::ready) {
    CloseSocket(m_peer);  // ends the stuck send, so that the test does not hang
    m_peer = -1;
    FAIL() << "the send was still blocked 10 s after its deadline";
  }
  auto sent = send.get();
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().code, support::Errc::Timeout) << sent.error().message;
  // The send must not give up before its deadline.
  EXPECT_GE(Clock::now(), deadline);
}

TEST_F(UnixSocketTest, APeerThatReadsGetsEveryByteInOrder) {
  const std::string bytes = Bytes();
  // The reader runs on its own thread. Otherwise SendAll would block once both socket buffers are
  // full, because nobody would drain them.
  auto read = std::async(std::launch::async, [&] { return ReceiveExact(m_peer, bytes.size(), Clock::now() + 20s); });
  auto sent = SendAll(m_client, bytes, Clock::now() + 20s);
  ASSERT_TRUE(sent) << sent.error().message;
  auto got = read.get();
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_TRUE(*got == bytes);
}

}  // namespace
