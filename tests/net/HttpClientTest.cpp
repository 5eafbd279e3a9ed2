// The HTTP client against mox-httpecho on loopback (plain and TLS).
#include <gtest/gtest.h>

#include <cstdlib>

#include "net/HttpClient.h"
#include "testkit/LoopbackSim.h"
#include "testkit/TestRoot.h"

namespace {

using namespace std::chrono_literals;
using support::Errc;

class HttpClientTest : public testkit::TestRoot {
 protected:
  testkit::LoopbackSim& Echo() {
    if (!m_echo) m_echo = std::make_unique<testkit::LoopbackSim>(testkit::PluginPath("mox-httpecho"),
                                                                 std::vector<std::string>{}, Root() / "echo");
    return *m_echo;
  }
  net::HttpRequest Get(const std::string& path) {
    net::HttpRequest r;
    r.url = Echo().Url(path);
    return r;
  }

 private:
  std::unique_ptr<testkit::LoopbackSim> m_echo;
};

TEST_F(HttpClientTest, PostSendsHeadersAndBodyAndReadsTheAnswer) {
  net::HttpRequest r = Get("/vdds_ident.asmx");
  r.method = "POST";
  r.headers = {{"Content-Type", "text/xml; charset=utf-8"}, {"SOAPAction", "\"urn:x/Abfrage\""}};
  r.body = std::string("<a>\xE4\0b</a>", 9);
  auto res = net::SendHttpRequest(r);
  ASSERT_TRUE(res.ok()) << res.error().message;
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, r.body);
  ASSERT_NE(res->Header("x-echo-method"), nullptr);
  EXPECT_EQ(*res->Header("X-Echo-Method"), "POST");
  EXPECT_EQ(*res->Header("X-Echo-SOAPAction"), "\"urn:x/Abfrage\"");
  EXPECT_EQ(*res->Header("X-Echo-Content-Type"), "text/xml; charset=utf-8");
  EXPECT_EQ(res->Header("X-Echo-Expect"), nullptr) << "no 100-continue round trip";
  EXPECT_EQ(res->Header("No-Such-Header"), nullptr);
}

TEST_F(HttpClientTest, EveryStatusIsAResponseAndRedirectsAreNotFollowed) {
  struct Row {
    std::string method, path;
    long status;
  } rows[] = {{"GET", "/status/500", 500}, {"POST", "/status/404", 404}, {"DELETE", "/status/204", 204},
              {"GET", "/redirect", 302},   {"PUT", "/echo", 200},        {"HEAD", "/big/10", 200}};
  for (const auto& row : rows) {
    net::HttpRequest r = Get(row.path);
    r.method = row.method;
    auto res = net::SendHttpRequest(r);
    ASSERT_TRUE(res.ok()) << row.method << " " << row.path << ": " << res.error().message;
    EXPECT_EQ(res->status, row.status) << row.method << " " << row.path;
    if (row.method == "PUT") {
      EXPECT_EQ(*res->Header("X-Echo-Method"), "PUT");
    }
    if (row.method == "HEAD") {
      EXPECT_EQ(res->body, "");
    }
  }
}

TEST_F(HttpClientTest, AnswerOverTheLimitIsStoppedWithOrWithoutLength) {
  for (std::string path : {"/big/", "/stream/"}) {
    net::HttpRequest r = Get(path + "1000000");
    r.maxResponseBytes = 4096;
    auto res = net::SendHttpRequest(r);
    ASSERT_FALSE(res.ok()) << path;
    EXPECT_TRUE(net::IsTooLarge(res.error())) << path << res.error().message;
    r.url = Echo().Url(path + "4096");  // exactly the limit is fine
    auto fits = net::SendHttpRequest(r);
    ASSERT_TRUE(fits.ok()) << path << fits.error().message;
    EXPECT_EQ(fits->body.size(), 4096u);
  }
}

// The server answers after 5 s: well after the request's 300 ms, well before
// the default of 30 s. A client that let the request's time-out go (waiting
// for the answer, or for the default) gets the answer; one that does not
// wait at all returns in a fraction of it.
TEST_F(HttpClientTest, SilentServerEndsAtTheTimeOut) {
  net::HttpRequest r = Get("/slow/5000");
  r.timeout = 300ms;
  ASSERT_GT(net::HttpRequest().timeout, 5s);
  auto start = std::chrono::steady_clock::now();
  auto res = net::SendHttpRequest(r);
  ASSERT_FALSE(res.ok()) << "the answer came: the time-out was not kept";
  EXPECT_EQ(res.error().code, Errc::Timeout) << res.error().message;
  EXPECT_GE(std::chrono::steady_clock::now() - start, r.timeout / 2) << "gave up long before the time-out";
}

TEST_F(HttpClientTest, RefusedRequestsAndUnreachableServers) {
  struct Row {
    std::string url;
    net::HttpHeader header;
    Errc code;
  } rows[] = {
      {"ftp://127.0.0.1/x", {"A", "b"}, Errc::InvalidArgument},
      {"file:///etc/passwd", {"A", "b"}, Errc::InvalidArgument},
      {"", {"Injected", "a\r\nX-Evil: 1"}, Errc::InvalidArgument},
      {"", {"Bad:Name", "v"}, Errc::InvalidArgument},
      {"http://127.0.0.1:1/closed", {"A", "b"}, Errc::Io},
  };
  for (const auto& row : rows) {
    net::HttpRequest r = Get("/echo");
    if (!row.url.empty()) r.url = row.url;
    r.headers = {row.header};
    auto res = net::SendHttpRequest(r);
    ASSERT_FALSE(res.ok()) << row.url << row.header.name;
    EXPECT_EQ(res.error().code, row.code) << row.url << " " << res.error().message;
  }
}

TEST(UrlForDisplay, LeavesOutUserInformationQueryAndFragment) {
  struct Row {
    const char* url;
    const char* shown;
  } rows[] = {
      {"https://user:geheim@host:8443/a/b?pwd=x#f", "https://host:8443/a/b"},
      {"http://host/path", "http://host/path"},
      {"http://u@host", "http://host"},
      {"host/x?token=1", "host/x"},
      // A password with "/", "?", "#" or "@": nothing of it shows, and "***@"
      // marks that more than the user information may have gone.
      {"https://user:ge/heim@host/a", "https://***@host/a"},
      {"https://user:ge?heim@host/a", "https://***@host/a"},
      {"https://user:ge#heim@host/a", "https://***@host/a"},
      {"https://user:ge@heim@host/a?x", "https://host/a"},
      {"user:ge/heim@host/a", "***@host/a"},
      {"http://host/p@th", "http://***@th"},  // an "@" in a path looks the same
  };
  for (const auto& row : rows) EXPECT_EQ(net::UrlForDisplay(row.url), row.shown) << row.url;
}

// curl reads such an address its own way, taking a piece of the password for
// the host; the message of the failed request names none of it.
TEST(UrlForDisplay, AFailedRequestNamesNoPieceOfThePassword) {
  net::HttpRequest r;
  r.url = "http://user:p@127.0.0.1:1/x@host/a";  // the password "p@127.0.0.1:1/x"
  auto res = net::SendHttpRequest(r);
  ASSERT_FALSE(res.ok());
  EXPECT_EQ(res.error().code, Errc::Io);
  for (const char* piece : {"user", "127.0.0.1"})
    EXPECT_EQ(res.error().message.find(piece), std::string::npos) << res.error().message;
}

// TLS: a self-signed certificate for 127.0.0.1 is refused unless it is given
// as the trust anchor.
TEST_F(HttpClientTest, CertificatesAreChecked) {
  auto cert = Root() / "cert.pem", key = Root() / "key.pem";
  std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
                    "subjectAltName=IP:127.0.0.1 -keyout '" + key.string() + "' -out '" + cert.string() +
                    "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  testkit::LoopbackSim tls(testkit::PluginPath("mox-httpecho"), {"--tls", cert.string(), key.string()},
                           Root() / "tls");
  ASSERT_NE(tls.Port(), 0);
  net::HttpRequest r;
  r.url = "https://127.0.0.1:" + std::to_string(tls.Port()) + "/echo";
  auto refused = net::SendHttpRequest(r);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, Errc::AccessDenied) << refused.error().message;
  r.caFile = cert;
  auto trusted = net::SendHttpRequest(r);
  ASSERT_TRUE(trusted.ok()) << trusted.error().message;
  EXPECT_EQ(trusted->status, 200);
}

}  // namespace
