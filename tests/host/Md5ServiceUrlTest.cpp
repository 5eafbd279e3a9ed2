// MD5 against the test suite of RFC 1321; service URLs with a port file.
#include <gtest/gtest.h>

#include "host/Md5.h"
#include "host/ServiceUrl.h"
#include "testkit/TestRoot.h"

namespace {

TEST(Md5, Rfc1321TestSuite) {
  const std::pair<const char*, const char*> rows[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for (const auto& [input, digest] : rows) EXPECT_EQ(host::Md5HexUpper(input), digest) << '"' << input << '"';
  EXPECT_EQ(host::Md5HexUpper(std::string("\0\xFF", 2)).size(), 32u);
}

class ServiceUrlTest : public testkit::TestRoot {};

TEST_F(ServiceUrlTest, PortFilePlaceholder) {
  const char* url = "http://127.0.0.1:{portfile:C:\\Sim\\port}/x.asmx";
  struct Row {
    const char* tag;
    const char* file;  // nullptr: no port file
    const char* expanded;  // nullptr: an error
    support::Errc code;
  } rows[] = {
      {"port with newline", "4711\n", "http://127.0.0.1:4711/x.asmx", support::Errc::Ok},
      {"port with CR LF", "65535\r\n", "http://127.0.0.1:65535/x.asmx", support::Errc::Ok},
      {"not running", nullptr, nullptr, support::Errc::NotFound},
      {"empty", "", nullptr, support::Errc::Parse},
      {"zero", "0\n", nullptr, support::Errc::Parse},
      {"too big", "65536\n", nullptr, support::Errc::Parse},
      {"text", "80; rm -rf\n", nullptr, support::Errc::Parse},
  };
  for (const auto& row : rows) {
    std::filesystem::remove(Native("C:\\Sim\\port"));
    if (row.file) testkit::WriteFileBytes(Native("C:\\Sim\\port"), row.file);
    auto got = host::ExpandServiceUrl(url);
    if (row.expanded) {
      ASSERT_TRUE(got.ok()) << row.tag << ": " << got.error().message;
      EXPECT_EQ(*got, row.expanded) << row.tag;
    } else {
      ASSERT_FALSE(got.ok()) << row.tag;
      EXPECT_EQ(got.error().code, row.code) << row.tag;
    }
  }
  testkit::WriteFileBytes(Native("C:\\Sim\\port"), "80\n");
  EXPECT_EQ(*host::ExpandServiceUrl("https://a.example/p"), "https://a.example/p");
  EXPECT_FALSE(host::ExpandServiceUrl("http://h:{portfile:C:\\Sim\\port/x").ok()) << "unclosed";
  EXPECT_FALSE(host::ExpandServiceUrl("http://{portfile:C:\\Sim\\port}:{portfile:C:\\Sim\\port}/").ok()) << "two";
}

}  // namespace
