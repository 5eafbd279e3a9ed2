// The database commands against a PostgreSQL server that takes the
// connection and then says nothing, and a root whose URI holds secrets.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "host/Workstation.h"
#include "store/PracticeStore.h"
#include "testkit/CliRun.h"
#include "testkit/TestRoot.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A loopback TCP server that accepts every connection and keeps it open
// without a word; with `handshake` it first lets the client in as a
// PostgreSQL server would (no password asked), then goes silent.
class SilentServer {
 public:
  explicit SilentServer(bool handshake) : m_handshake(handshake) {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(m_listen, 16) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
  }
  ~SilentServer() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    for (int fd : m_accepted) ::close(fd);
    if (m_listen >= 0) ::close(m_listen);
  }
  int Port() const { return m_port; }
  std::string Uri() const {
    return "postgresql://mox@127.0.0.1:" + std::to_string(m_port) + "/praxis?sslmode=disable";
  }

 private:
  void Serve() {
    while (!m_stop) {
      pollfd p{m_listen, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      m_accepted.push_back(fd);
      if (m_handshake) Handshake(fd);
    }
  }
  bool ReadExact(int fd, char* out, size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (count > 0 && !m_stop && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      ssize_t n = ::recv(fd, out, count, 0);
      if (n <= 0) return false;
      out += n;
      count -= static_cast<size_t>(n);
    }
    return count == 0;
  }
  static std::string Int32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
  }
  static std::string Message(char type, const std::string& body) {
    return type + Int32(static_cast<std::uint32_t>(body.size() + 4)) + body;
  }
  // Refuses encryption, takes the start-up message, answers "authenticated,
  // ready for a query", and then never answers again.
  void Handshake(int fd) {
    for (;;) {
      unsigned char head[8];
      if (!ReadExact(fd, reinterpret_cast<char*>(head), sizeof head)) return;
      const std::uint32_t length = (head[0] << 24) | (head[1] << 16) | (head[2] << 8) | head[3];
      const std::uint32_t code = (head[4] << 24) | (head[5] << 16) | (head[6] << 8) | head[7];
      if (code == 80877103 || code == 80877104) {  // SSL or GSS encryption asked for
        (void)::send(fd, "N", 1, MSG_NOSIGNAL);
        continue;
      }
      if (length < 8 || length > 10000) return;
      std::string rest(length - 8, '\0');
      if (!ReadExact(fd, rest.data(), rest.size())) return;
      break;
    }
    const std::string reply = Message('R', Int32(0)) + Message('S', std::string("server_version\0" "15.0\0", 20)) +
                              Message('K', Int32(4242) + Int32(1)) + Message('Z', "I");
    (void)::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
  }

  bool m_handshake;
  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::vector<int> m_accepted;  // only the server's thread touches it until it ends
  std::thread m_thread;
};

class DatabaseCli : public testkit::TestRoot {};

TEST_F(DatabaseCli, AServerThatNeverAnswersEndsInitAndCopyWithATimeOut) {
  SilentServer silent(false);
  ASSERT_NE(silent.Port(), 0);
  ASSERT_TRUE(SetMoxMachineParameter("DbConnectTimeoutS", "2").ok());
  auto init = testkit::RunCli(Root(), "init --database '" + silent.Uri() + "'", 60s);
  EXPECT_FALSE(init.timedOut);
  EXPECT_EQ(init.rc, 1) << init.err;
  EXPECT_NE(init.err.find("no connection within the connect time-out of 2 s"), std::string::npos) << init.err;
  EXPECT_FALSE(fs::exists(store::PracticeUrlPath())) << "the root names a database it could not reach";

  auto copy = testkit::RunCli(Root(), "db copy --to '" + silent.Uri() + "'", 60s);
  EXPECT_FALSE(copy.timedOut);
  EXPECT_EQ(copy.rc, 1) << copy.err;
  EXPECT_NE(copy.err.find("db copy: open PostgreSQL database: no connection within the connect time-out of 2 s"),
            std::string::npos)
      << copy.err;
}

TEST_F(DatabaseCli, AServerThatStopsAnsweringAfterTheLogInEndsTheCopyAtTheStatementLimit) {
  SilentServer mute(true);
  ASSERT_NE(mute.Port(), 0);
  ASSERT_TRUE(SetMoxMachineParameter("DbStatementTimeoutMs", "1000").ok());
  ASSERT_TRUE(SetMoxMachineParameter("DbWriterWaitMs", "0").ok());
  auto copy = testkit::RunCli(Root(), "db copy --to '" + mute.Uri() + "'", 60s);
  EXPECT_FALSE(copy.timedOut);
  EXPECT_EQ(copy.rc, 1) << copy.err;
  EXPECT_NE(copy.err.find("the database praxis on 127.0.0.1:" + std::to_string(mute.Port()) +
                          " gave no answer within 3000 ms (statement limit 1000 ms); the connection was given up"),
            std::string::npos)
      << copy.err;
}

TEST_F(DatabaseCli, StatusShowsNoSecretOfAHandWrittenUri) {
  testkit::WriteFileBytes(store::PracticeUrlPath(),
                          "postgresql://mox:Kennwort1@127.0.0.1:1/praxis?sslmode=require&sslpassword=Kennwort2\n");
  auto status = testkit::RunCli(Root(), "db status", 60s);
  EXPECT_NE(status.out.find("location=postgresql://mox:***@127.0.0.1:1/praxis?sslmode=require&sslpassword=***\n"),
            std::string::npos)
      << status.out;
  EXPECT_EQ((status.out + status.err).find("Kennwort"), std::string::npos) << status.out << status.err;
}

}  // namespace
