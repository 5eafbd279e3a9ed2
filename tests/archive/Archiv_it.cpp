// The archive end to end: the CLI against the simulated archive program in a
// demo root (filing, taking over, fetching, locks, a dying program), and the
// small rules of CMoxArchiv.
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "moxfremd/MoxArchiv.h"
#include "testkit/CliRun.h"
#include "testkit/TestRoot.h"

namespace {

namespace fs = std::filesystem;
using testkit::RunCli;

class ArchivCliTest : public testkit::TestRoot {
 protected:
  void SetUp() override {
    TestRoot::SetUp();
    auto init = RunCli(Root(), "init --demo");
    ASSERT_EQ(init.rc, 0) << init.err;
    std::ofstream(Root() / "drive_c/Mox/Workstation.ini", std::ios::app) << "[Workstation]\r\nArchivPollMs=20\r\n";
    testkit::WriteFileBytes(Root() / "brief.PDF", "%PDF-1.4 Brief\n");
  }
  void Sim(const std::string& settings) {
    std::ofstream(Native("C:\\Programme\\Kelto\\Arvelon\\arvelon.ini"), std::ios::app) << settings;
  }
  std::string Brief() const { return "'" + (Root() / "brief.PDF").string() + "'"; }
  std::string IntegrationFile() const {
    return "'" + Native("C:\\Programme\\Kelto\\Arvelon\\Integration\\KTTREFFE.XML").string() + "'";
  }
};

TEST_F(ArchivCliTest, FiledDocumentsGetRunningNumbersAndBothReferenceForms) {
  auto first = RunCli(Root(), "archive file 1001 " + Brief() + " " + Brief() + " --type 13 --folder Briefe");
  ASSERT_EQ(first.rc, 0) << first.err;
  const std::string brief = (Root() / "brief.PDF").string();
  EXPECT_EQ(first.out, "filed=1/1001/1 entry=1 file=" + brief + "\nfiled=1/1002/1 entry=2 file=" + brief + "\n");
  auto folders = RunCli(Root(), "archive folders 1001");
  EXPECT_EQ(folders.out, "Briefe\n") << folders.err;
  auto fetched = RunCli(Root(), "archive load 1001 2 '" + (Root() / "out").string() + "' --tiff");
  ASSERT_EQ(fetched.rc, 0) << fetched.err;
  EXPECT_EQ(testkit::ReadFileBytes(Root() / "out.tif"), "%PDF-1.4 Brief\n");
}

TEST_F(ArchivCliTest, ADocumentTheArchiveFiledItselfIsTakenOverOnce) {
  testkit::WriteFileBytes(Root() / "scan.jpg", "scan");
  std::string sim = testkit::PluginPath("moxfremd-archive").string();
  for (const char* category : {"Befund", "Foto"}) {
    std::string cmd = "'" + sim + "' --root '" + Root().string() + "' --add-document 51001 '" +
                      (Root() / "scan.jpg").string() + "' --category " + category + " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  auto listed = RunCli(Root(), "archive integration " + IntegrationFile());
  EXPECT_EQ(listed.out, "51001\tEingang\t1\t1001\t1\t24\tscan.jpg\t0.00\t0\n"
                        "51001\tEingang\t1\t1002\t1\t24\tscan.jpg\t0.00\t0\n");
  auto taken = RunCli(Root(), "archive take 1001 --category Befund");
  ASSERT_EQ(taken.rc, 0) << taken.err;
  EXPECT_EQ(taken.out, "1/1001/1\tBefund\t24\tEingang\n");
  EXPECT_EQ(RunCli(Root(), "archive take 1001 --category Befund").out, "");  // offered once
  EXPECT_EQ(RunCli(Root(), "archive integration " + IntegrationFile()).out,
            "51001\tEingang\t1\t1002\t1\t24\tscan.jpg\t0.00\t0\n");
  auto removed = RunCli(Root(), "call MoxDeleteXMLIntegrationFileEntry 1 1002 1");
  EXPECT_EQ(removed.out, "true\n") << removed.err;
  EXPECT_EQ(RunCli(Root(), "archive integration " + IntegrationFile()).out, "");
}

TEST_F(ArchivCliTest, ASecondProcessIsRefusedByTheLockAndNumbersNeverRepeat) {
  auto a = std::async(std::launch::async, [&] { return RunCli(Root(), "archive file 1001 " + Brief() + " " + Brief() + " " + Brief()); });
  auto b = std::async(std::launch::async, [&] { return RunCli(Root(), "archive file 1001 " + Brief() + " " + Brief() + " " + Brief()); });
  auto ra = a.get(), rb = b.get();
  std::string lines = ra.out + rb.out;
  // Either the second waited for nothing and was refused, or they ran one
  // after the other: never the same running number twice.
  std::set<std::string> numbers;
  size_t count = 0;
  for (size_t pos = 0; pos < lines.size(); pos = lines.find('\n', pos) + 1, ++count) {
    const size_t entry = lines.find(" entry=", pos) + 7;
    numbers.insert(lines.substr(entry, lines.find(' ', entry) - entry));
  }
  EXPECT_EQ(numbers.size(), count);
  if (ra.rc != 0 || rb.rc != 0) {
    EXPECT_NE((ra.err + rb.err).find("von einer anderen Mox-Instanz verwendet"), std::string::npos) << ra.err << rb.err;
  }
}

TEST_F(ArchivCliTest, AProgramThatDiesOrFailsGivesFalseAndAMessage) {
  Sim("DieInMethod=68\r\n");
  auto died = RunCli(Root(), "archive file 1001 " + Brief(), std::chrono::seconds(60));
  EXPECT_FALSE(died.timedOut);
  EXPECT_EQ(died.rc, 1);
  EXPECT_NE(died.err.find("ended during the call"), std::string::npos) << died.err;
  Sim("DieInMethod=0\r\nFailMethod=8\r\n");
  auto refused = RunCli(Root(), "archive logon");
  EXPECT_EQ(refused.rc, 1);
  EXPECT_NE(refused.err.find("Fehler -2029"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("InitArchiv"), std::string::npos) << refused.err;
}

TEST(ArchivRules, VersionsFileKindsAndTypes) {
  EXPECT_TRUE(ArchivVersionAtLeast("5.10", "5.2"));
  EXPECT_TRUE(ArchivVersionAtLeast("5.2", "5.2"));
  EXPECT_FALSE(ArchivVersionAtLeast("5.1.9", "5.2"));
  EXPECT_FALSE(ArchivVersionAtLeast("4.14", "5.2"));
  EXPECT_TRUE(ArchivVersionAtLeast("4.14.0", "4.14"));
  EXPECT_EQ(ArchivDateiArt("C:\\a\\Brief.PDF"), "6");
  EXPECT_EQ(ArchivDateiArt("brief.pdf"), "6");
  EXPECT_EQ(ArchivDateiArt("brief.pdf.jpg"), "7");
  EXPECT_EQ(ArchivDocTypeText(31), "Kranio");
  EXPECT_EQ(ArchivDocTypeText(0), "");
  EXPECT_EQ(ArchivDocTypeText(32), "");
}

}  // namespace
