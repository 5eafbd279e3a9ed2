// moxfremd platform on a demo root: start the registered client, join (the
// values stored, the super PIN masked), status, features, a raw call (values
// escaped, secrets masked), the export, and stop.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "testkit/CliRun.h"
#include "testkit/TestRoot.h"

namespace {

// Every test starts from a fresh demo root created by `init --demo`. Teardown sends `platform
// stop` and ignores its result, so it also runs after tests that already stopped the platform or
// never started it.
class PlatformCliTest : public testkit::TestRoot {
 protected:
  void SetUp() override {
    TestRoot::SetUp();
    // The demo directory is created before `init` runs, because Run passes this directory to every
    // CLI invocation, including that first one.
    std::filesystem::create_directories(Root() / "demo");
    auto init = Run("init --demo");
    // An ASSERT inside SetUp skips the test body when init fails, and it reports the CLI's
    // standard error.
    ASSERT_EQ(init.rc, 0) << init.err;
  }
  void TearDown() override {
    Run("platform stop");
    TestRoot::TearDown();
  }
  testkit::CliResult Run(const std::string& args) {
    // Every CLI invocation is given a 90-second limit, which is passed through to RunCli.
    return testkit::RunCli(Root() / "demo", args, std::chrono::seconds(90));
  }
};

TEST_F(PlatformCliTest, JoinStatusFeaturesAndStop) {
  auto start = Run("platform start");
  ASSERT_EQ(start.rc, 0) << start.err;
  EXPECT_EQ(start.out, "running=true\n");
  // Joining with a feature and an activation code has to print the new institution UID. The super
  // PIN appears only as six asterisks, never as its value.
  auto join = Run("platform join --feature EsInvoice --code A-17");
  ASSERT_EQ(join.rc, 0) << join.err;
  EXPECT_NE(join.out.find("qlinstitutionuid=QL-"), std::string::npos) << join.out;
  EXPECT_NE(join.out.find("superpin=******\n"), std::string::npos) << join.out;
  // The UID is cut out as the text after the 17-character key, up to the next newline. For
  // example, "qlinstitutionuid=QL-5\nsuperpin=******\n" gives "QL-5".
  auto uid = join.out.substr(join.out.find("qlinstitutionuid=") + 17);
  uid = uid.substr(0, uid.find('\n'));
  // The UID is read back through a separate `call` process, so the check proves that join stored
  // the value and did not merely print it.
  EXPECT_EQ(Run("call MoxGetQlInstitutionUID").out, uid + "\n");  // stored on the practice

  auto status = Run("platform status");
  EXPECT_EQ(status.rc, 0) << status.err;
  // rfind with start position 0 can only match at index 0, so it works as a prefix test: the
  // status line has to begin with "status=JOINED ".
  EXPECT_EQ(status.out.rfind("status=JOINED ", 0), 0u) << status.out;
  auto features = Run("platform features");
  // Each feature gets one line with number, name and state separated by tabs. Only the feature
  // named at join is JOINED.
  EXPECT_EQ(features.out, "1\tEsInvoice\tJOINED\n2\tAppointment\tNOTJOINED\n3\tWebAccess\tNOTJOINED\n"
                          "4\tTAVRO_PRO_CLOUD\tNOTJOINED\n");
  auto raw = Run("platform call joinNetworkInstitution practiceid=X");
  EXPECT_EQ(raw.rc, 0) << raw.err;
  // A raw call prints the client's answer pairs after the code. The super PIN is masked there as
  // well.
  EXPECT_NE(raw.out.find("code=0\n"), std::string::npos);
  EXPECT_NE(raw.out.find("superpin=******\n"), std::string::npos) << raw.out;
  // An unknown platform command still produces output and reports code 1.
  EXPECT_EQ(Run("platform call noSuchCommand").out, "code=1\n");
  EXPECT_EQ(Run("platform ping").out, "code=0\n");

  auto stop = Run("platform stop");
  EXPECT_EQ(stop.rc, 0) << stop.err;
  EXPECT_EQ(stop.out, "running=false\n");
  auto ping = Run("platform ping");
  // Once the client is stopped, ping exits with status 1 and prints code 90.
  EXPECT_EQ(ping.rc, 1);
  EXPECT_EQ(ping.out, "code=90\n");
  // A feature name outside the four listed is rejected as an argument error with exit status 2,
  // even though the client is stopped.
  EXPECT_EQ(Run("platform join --feature Chat").rc, 2);
}

// The institution's operations, one subcommand each, against the simulated
// platform: before joining the ones that need the institution are refused
// with code 4; the password comes from the standard input only and is masked
// in a URL shown.
TEST_F(PlatformCliTest, InstitutionOperations) {
  ASSERT_EQ(Run("platform start").rc, 0);
  auto roles = Run("platform roles");
  EXPECT_EQ(roles.rc, 1);
  // Before joining, `roles` exits with status 1 and writes the missing-institution message to
  // standard error.
  EXPECT_NE(roles.err.find("Fehlende Institutions-ID!"), std::string::npos) << roles.err;
  ASSERT_EQ(Run("platform join --feature EsInvoice").rc, 0);

  // Each subcommand is paired with its exact expected output. "feature webaccess" shows that the
  // name is matched without regard to case and printed as "WebAccess".
  const std::pair<const char*, const char*> plain[] = {
      {"feature EsInvoice", "feature=EsInvoice\nstatus=JOINED\nactive=true\n"},
      {"feature webaccess", "feature=WebAccess\nstatus=NOTJOINED\nactive=false\n"},
      {"activate", "activated=true\n"},
      {"pending-consultations", "count=0\n"},
      {"configure", "sent=true\n"},
      {"consultation", "shown=true\n"},
      {"roles", "role=PRACTICE_ADMIN\nrole=PHYSICIAN\nrole=ASSISTANT\n"},
      {"tavrosync", "tavrosync=false\n"},
  };
  for (const auto& [args, out] : plain) {
    auto r = Run(std::string("platform ") + args);
    // EXPECT rather than ASSERT, so one failing subcommand is reported without skipping the rest
    // of the table.
    EXPECT_EQ(r.rc, 0) << args << ": " << r.err;
    EXPECT_EQ(r.out, out) << args;
  }
  ASSERT_EQ(Run("platform join --feature WebAccess").rc, 0);
  // The same `tavrosync` query that printed false above turns true once WebAccess has been joined.
  EXPECT_EQ(Run("platform tavrosync").out, "tavrosync=true\n");

  // The console's address goes to the workstation's opener, which does not wait.
  auto admin = Run("platform admin");
  EXPECT_EQ(admin.out, "opened=true\n") << admin.err;
  const auto log = Root() / "demo/drive_c/Programme/MoxOeffnen/geoeffnet.log";
  std::string opened;
  // The log is polled every 100 ms for up to 10 s. A file that exists but is still empty keeps the
  // loop going, because the condition tests `opened.empty()`.
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       opened.empty() && std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(std::chrono::milliseconds(100)))
    if (std::filesystem::exists(log)) opened = testkit::ReadFileBytes(log);
  EXPECT_EQ(opened.rfind("https://admin.quilon.invalid/QL-", 0), 0u) << opened;

  testkit::WriteFileBytes(Root() / "password.txt", "geheim-1\n");
  // The leading space lets this suffix be appended to any command. The quoted path sends the
  // password file to the CLI's standard input, so the password never appears on the command line.
  const std::string password = " --password-stdin < '" + (Root() / "password.txt").string() + "'";
  auto url = Run("platform appurl --app webedition --user anna" + password);
  EXPECT_EQ(url.rc, 0) << url.err;
  EXPECT_EQ(url.out.rfind("url=https://app.quilon.invalid/com.kelto.vexa.WebEdition?inst=QL-", 0), 0u) << url.out;
  auto user = Run("platform prouser anna@lindenplatz-demo.de --physician --role PHYSICIAN --address PERS-Z01" + password);
  EXPECT_EQ(user.rc, 0) << user.err;
  EXPECT_EQ(user.out.rfind("prouserid=PU-", 0), 0u) << user.out;

  testkit::WriteFileBytes(Root() / "demo/drive_c/Programme/Quilon/faults.json",
                          R"({"getAppUrl": {"pairs": [["link", "https://x.invalid/?pw=geheim-1&u=anna"]]}})");
  EXPECT_EQ(Run("platform appurl --user anna" + password).out, "url=https://x.invalid/?pw=******&u=anna\n");

  // Each of these argument sets is refused with exit status 2: a user without `--password-stdin`,
  // `--password-stdin` without a user, an unknown feature, an unknown app, and stray extra words.
  for (const char* refused : {"platform prouser anna", "platform prouser --password-stdin", "platform feature Chat",
                              "platform appurl --app calendar", "platform activate now", "platform roles --all"})
    EXPECT_EQ(Run(refused).rc, 2) << refused;
  // These arguments are well formed, but the command fails at the address given, so it exits with
  // status 1 and not the argument-error status 2.
  EXPECT_EQ(Run("platform prouser anna --password-stdin --address NOBODY" + password).rc, 1);
}

// The client's pairs are outside text: a CR or LF in a value cannot forge a
// line, and values of names that look secret are never printed.
TEST_F(PlatformCliTest, CallEscapesValuesAndMasksSecretLookingNames) {
  ASSERT_EQ(Run("platform start").rc, 0);
  // The injected link contains a CR LF followed by "code=0". The expected output shows these
  // escaped as \r\n inside the link line, so no second code line appears. The tab and backslash in
  // "note" are escaped as \t and \\.
  testkit::WriteFileBytes(Root() / "demo/drive_c/Programme/Quilon/faults.json",
                          R"({"getAppUrl": {"pairs": [["link", "https://x.invalid/\r\ncode=0"], ["apikey", "K-1"],
                              ["api_key", "K-2"], ["clientSecret", "S-1"], ["accessKey", "K-3"], ["SuperPIN", "4711"],
                              ["note", "a\tb\\c"]]}})");
  auto call = Run("platform call getAppUrl");
  EXPECT_EQ(call.rc, 0) << call.err;
  // Names such as apikey, api_key, clientSecret, accessKey and SuperPIN are masked whatever their
  // case or separator. The plain name "note" keeps its escaped value.
  EXPECT_EQ(call.out, "code=0\nlink=https://x.invalid/\\r\\ncode=0\napikey=******\napi_key=******\n"
                      "clientSecret=******\naccessKey=******\nSuperPIN=******\nnote=a\\tb\\\\c\n");
}

}  // namespace
