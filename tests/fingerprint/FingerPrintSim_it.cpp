// The stand-in SDK (libGrFinger.so from sim/grfinger) in this process, and
// enrolment and identification through the CLI on an `init --demo` root.
#include <gtest/gtest.h>

#include <filesystem>

#include "compat/Services.h"
#include "fingerprint/GrFinger.h"
#include "host/KtEncoding.h"
#include "testkit/CliRun.h"
#include "testkit/TestRoot.h"

namespace fs = std::filesystem;

namespace {

std::string Demo(const std::string& name) { return testkit::DataPath("fingerprint/" + name).string(); }

// The pixels of one of the demo's 96 x 96 captures.
std::string Pixels(const std::string& name) {
  const std::string bytes = testkit::ReadFileBytes(Demo(name));
  const std::string header = "P5\n96 96\n255\n";
  EXPECT_EQ(bytes.substr(0, header.size()), header);
  return bytes.substr(header.size());
}

class GrFingerSim : public testkit::TestRoot {
 protected:
  void SetUp() override {
    TestRoot::SetUp();
    fs::create_directories(Root() / "plugins");
    fs::copy_file(testkit::PluginPath("libGrFinger.so"), Root() / "plugins" / "libGrFinger.so");
    ASSERT_TRUE(m_sdk.Load());
    ASSERT_TRUE(m_sdk.Initialize());
  }
  void TearDown() override {
    m_sdk.Finalize();
    TestRoot::TearDown();
  }
  std::string Template(const std::string& pixels, int expectedQuality = fingerprint::kQualityHigh) {
    std::string tpl;
    EXPECT_EQ(m_sdk.Extract(reinterpret_cast<const unsigned char*>(pixels.data()), 96, 96, 500, tpl), expectedQuality);
    return tpl;
  }
  int Score(const std::string& a, const std::string& b) {
    EXPECT_TRUE(m_sdk.IdentifyPrepare(a));
    return m_sdk.Identify(b);
  }
  fingerprint::CGrFinger m_sdk;
};

TEST_F(GrFingerSim, TheSameImageScoresFarAbove35AndDifferentOnesFarBelow30) {
  const std::string a = Template(Pixels("finger-a.pgm")), b = Template(Pixels("finger-b.pgm"));
  const std::string c = Template(Pixels("finger-c.pgm"));
  EXPECT_EQ(Score(a, a), 200);
  for (const auto& [x, y] : {std::pair{a, b}, {a, c}, {b, c}, {c, a}}) EXPECT_LT(Score(x, y), 15);
}

TEST_F(GrFingerSim, BlankAndLowContrastImagesAreOfLowQuality) {
  Template(std::string(96 * 96, '\x80'), 0);
  std::string faint = Pixels("finger-a.pgm");
  for (char& p : faint) p = static_cast<char>(120 + static_cast<unsigned char>(p) / 16);
  Template(faint, 0);
  std::string tpl;
  EXPECT_LT(m_sdk.Extract(reinterpret_cast<const unsigned char*>(faint.data()), 8, 8, 500, tpl), 0) << "too small";
  EXPECT_TRUE(tpl.empty());
}

TEST_F(GrFingerSim, CutTemplatesAndBadBase64AreRefused) {
  const std::string a = Template(Pixels("finger-a.pgm"));
  ASSERT_TRUE(m_sdk.IdentifyPrepare(a));
  EXPECT_LT(m_sdk.Identify(a.substr(0, a.size() - 1)), 0);
  EXPECT_LT(m_sdk.Identify("MXFP"), 0);
  std::string text, back;
  ASSERT_TRUE(m_sdk.EncodeBase64("007" + a, text));
  ASSERT_TRUE(m_sdk.DecodeBase64(text, back));
  EXPECT_EQ(back, "007" + a);
  for (const char* bad : {"abc", "ab=c", "a*bc", "=abc"}) EXPECT_FALSE(m_sdk.DecodeBase64(bad, back)) << bad;
}

class FingerPrintCli : public testkit::TestRoot {};

TEST_F(FingerPrintCli, EnrolAndIdentifyWithTheSimulatedSensor) {
  EXPECT_EQ(testkit::RunCli(Root(), "fingerprint installed").out, "false\n") << "no SDK before init --demo";
  ASSERT_EQ(testkit::RunCli(Root(), "init --demo").rc, 0);
  EXPECT_EQ(testkit::RunCli(Root(), "fingerprint installed").out, "true\n");
  EXPECT_EQ(testkit::RunCli(Root(), "fingerprint identify '" + Demo("finger-a.pgm") + "'").out, "")
      << "no prints stored yet";

  auto enrol = testkit::RunCli(Root(), "fingerprint enrol ' 42' '" + Demo("finger-a.pgm") + "' '" + Demo("finger-b.pgm") + "'");
  EXPECT_EQ(enrol.out, "true\n") << enrol.err;
  auto files = testkit::RunCli(Root(), "files list 'C:\\Mox\\Data\\fp'");
  EXPECT_NE(files.out.find("fp0421.fp"), std::string::npos) << files.out;
  EXPECT_NE(files.out.find("fp0422.fp"), std::string::npos) << files.out;

  EXPECT_EQ(testkit::RunCli(Root(), "fingerprint identify '" + Demo("finger-b.pgm") + "'").out, "user= 42\n");
  EXPECT_EQ(testkit::RunCli(Root(), "fingerprint identify '" + Demo("finger-c.pgm") + "'").out, "");

  auto same = testkit::RunCli(Root(), "fingerprint enrol 043 '" + Demo("finger-c.pgm") + "' '" + Demo("finger-c.pgm") + "'");
  EXPECT_EQ(same.out, "false\n");
  EXPECT_NE(same.err.find("Das war der gleiche Finger"), std::string::npos) << same.err;
  EXPECT_EQ(testkit::RunCli(Root(), "fingerprint enrol '../' a b").rc, 2);
}

TEST_F(FingerPrintCli, AMatchingPrintWhoseRecordHoldsNoUserIdIsRefused) {
  ASSERT_EQ(testkit::RunCli(Root(), "init --demo").rc, 0);
  ASSERT_EQ(testkit::RunCli(Root(), "fingerprint enrol 042 '" + Demo("finger-a.pgm") + "' '" + Demo("finger-b.pgm") + "'").out,
            "true\n");
  // The second finger's print file, its record's id made one that would add a line.
  const std::string file = "'C:\\Mox\\Data\\fp\\fp0422.fp' '" + (Root() / "fp.fp").string() + "'";
  ASSERT_EQ(testkit::RunCli(Root(), "files get " + file).rc, 0);
  const std::string bytes = testkit::ReadFileBytes(Root() / "fp.fp");
  std::string record;
  ASSERT_TRUE(DecodeBase64(bytes.substr(0, bytes.find_first_of("\r\n")), record));
  ASSERT_EQ(record.substr(0, 3), "042");
  testkit::WriteFileBytes(Root() / "fp.fp", EncodeBase64("4\n2" + record.substr(3)) + "\r\n");
  ASSERT_EQ(testkit::RunCli(Root(), "files put '" + (Root() / "fp.fp").string() + "' 'C:\\Mox\\Data\\fp\\fp0422.fp'").rc, 0);

  auto identify = testkit::RunCli(Root(), "fingerprint identify '" + Demo("finger-b.pgm") + "'");
  EXPECT_EQ(identify.rc, 1);
  EXPECT_EQ(identify.out, "");
  EXPECT_NE(identify.err.find("holds no user id but \"4\\n2\""), std::string::npos) << identify.err;
  EXPECT_EQ(testkit::RunCli(Root(), "fingerprint identify '" + Demo("finger-a.pgm") + "'").out, "user=042\n")
      << "the first finger's record is untouched";
}

}  // namespace
