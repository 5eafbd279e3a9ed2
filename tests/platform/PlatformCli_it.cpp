// moxfremd platform on a demo root: start the registered client, join (the
// values stored, the super PIN masked), status, features, a raw call (values
// escaped, secrets masked), the export, and stop.
#include <gtest/gtest.h>

#include "testkit/CliRun.h"
#include "testkit/TestRoot.h"

namespace {

class PlatformCliTest : public testkit::TestRoot {
 protected:
  void SetUp() override {
    TestRoot::SetUp();
    std::filesystem::create_directories(Root() / "demo");
    auto init = Run("init --demo");
    ASSERT_EQ(init.rc, 0) << init.err;
  }
  void TearDown() override {
    Run("platform stop");
    TestRoot::TearDown();
  }
  testkit::CliResult Run(const std::string& args) {
    return testkit::RunCli(Root() / "demo", args, std::chrono::seconds(90));
  }
};

TEST_F(PlatformCliTest, JoinStatusFeaturesAndStop) {
  auto start = Run("platform start");
  ASSERT_EQ(start.rc, 0) << start.err;
  EXPECT_EQ(start.out, "running=true\n");
  auto join = Run("platform join --feature EsInvoice --code A-17");
  ASSERT_EQ(join.rc, 0) << join.err;
  EXPECT_NE(join.out.find("qlinstitutionuid=QL-"), std::string::npos) << join.out;
  EXPECT_NE(join.out.find("superpin=******\n"), std::string::npos) << join.out;
  auto uid = join.out.substr(join.out.find("qlinstitutionuid=") + 17);
  uid = uid.substr(0, uid.find('\n'));
  EXPECT_EQ(Run("call MoxGetQlInstitutionUID").out, uid + "\n");  // stored on the practice

  auto status = Run("platform status");
  EXPECT_EQ(status.rc, 0) << status.err;
  EXPECT_EQ(status.out.rfind("status=JOINED ", 0), 0u) << status.out;
  auto features = Run("platform features");
  EXPECT_EQ(features.out, "1\tEsInvoice\tJOINED\n2\tAppointment\tNOTJOINED\n3\tWebAccess\tNOTJOINED\n"
                          "4\tTAVRO_PRO_CLOUD\tNOTJOINED\n");
  auto raw = Run("platform call joinNetworkInstitution practiceid=X");
  EXPECT_EQ(raw.rc, 0) << raw.err;
  EXPECT_NE(raw.out.find("code=0\n"), std::string::npos);
  EXPECT_NE(raw.out.find("superpin=******\n"), std::string::npos) << raw.out;
  EXPECT_EQ(Run("platform call noSuchCommand").out, "code=1\n");
  EXPECT_EQ(Run("platform ping").out, "code=0\n");

  auto stop = Run("platform stop");
  EXPECT_EQ(stop.rc, 0) << stop.err;
  EXPECT_EQ(stop.out, "running=false\n");
  auto ping = Run("platform ping");
  EXPECT_EQ(ping.rc, 1);
  EXPECT_EQ(ping.out, "code=90\n");
  EXPECT_EQ(Run("platform join --feature Chat").rc, 2);
}

// The client's pairs are outside text: a CR or LF in a value cannot forge a
// line, and values of names that look secret are never printed.
TEST_F(PlatformCliTest, CallEscapesValuesAndMasksSecretLookingNames) {
  ASSERT_EQ(Run("platform start").rc, 0);
  testkit::WriteFileBytes(Root() / "demo/drive_c/Programme/Quilon/faults.json",
                          R"({"getAppUrl": {"pairs": [["link", "https://x.invalid/\r\ncode=0"], ["apikey", "K-1"],
                              ["api_key", "K-2"], ["clientSecret", "S-1"], ["accessKey", "K-3"], ["SuperPIN", "4711"],
                              ["note", "a\tb\\c"]]}})");
  auto call = Run("platform call getAppUrl");
  EXPECT_EQ(call.rc, 0) << call.err;
  EXPECT_EQ(call.out, "code=0\nlink=https://x.invalid/\\r\\ncode=0\napikey=******\napi_key=******\n"
                      "clientSecret=******\naccessKey=******\nSuperPIN=******\nnote=a\\tb\\\\c\n");
}

}  // namespace
