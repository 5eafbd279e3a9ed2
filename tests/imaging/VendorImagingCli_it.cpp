// The vendor hand-offs and Mox-Kranio through the built CLI on a demo root,
// against the simulators as real processes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "compat/WindowTable.h"
#include "imaging/vendors/SidexisMailbox.h"
#include "testkit/DemoRootCli.h"

namespace {

using namespace std::chrono_literals;

// Runs the built CLI against a demo root whose simulated programs start by themselves and write
// their logs later.
class VendorImagingCli : public testkit::DemoRootCli {
 protected:
  // The file's bytes once `text` is in it (the simulators run on their own).
  std::string WaitFor(const std::string& windowsPath, const std::string& text) {
    std::string bytes;
    // Polls every 20 ms for up to 20 s. If the text never appears, the last bytes read are
    // returned, so the failing expectation prints what the simulator did write.
    for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(20ms)) {
      bytes = testkit::ReadFileBytes(Native(windowsPath));
      if (bytes.find(text) != std::string::npos) break;
    }
    return bytes;
  }
};

TEST_F(VendorImagingCli, HandOffsReachTheSimulatedPrograms) {
  auto r = Cli("call RoentgenVorhanden");
  // The CLI prints the letters of the imaging programs it found on the demo root.
  EXPECT_EQ(r.out, "bkvs\n") << r.err;

  r = Cli("call Pat2Sidexis 1001");
  EXPECT_EQ(r.out, "true\n") << r.err;
  // Waits for the second record, so the simulator has logged both the N and the A record before
  // either is checked.
  std::string log = WaitFor("C:\\Programme\\Sidexis\\sidexis.log", "record 2:");
  EXPECT_NE(log.find("record 1: N | Müller | Hans | 12.04.1958 | 1001 | M | Brandstätter | \\\\"), std::string::npos)
      << log;
  EXPECT_NE(log.find("record 2: A | Müller | Hans | 12.04.1958 | 1001 | "), std::string::npos) << log;

  r = Cli("call Pat2Kodak 1001");
  EXPECT_EQ(r.out, "true\n") << r.err;
  EXPECT_NE(WaitFor("C:\\Programme\\Kodak\\tw.log", "\n").find("-PC:\\Mox\\Data\\Kodak\\1001\t-N1001 - Müller, Hans\n"),
            std::string::npos);

  r = Cli("call Pat2byzz 1003");
  EXPECT_EQ(r.out, "true\n") << r.err;
  // A log holding only a newline shows that the program got no arguments; the patient reaches byzz
  // only through DMTTRANS.INI.
  EXPECT_EQ(WaitFor("C:\\Programme\\byzz\\byzz.log", "\n"), "\n") << "byzz is started without arguments";
  EXPECT_NE(testkit::ReadFileBytes(Native("C:\\Programme\\byzz\\Daten\\DMTTRANS.INI")).find("\r\nPNR=1003\r\n"),
            std::string::npos);
}

TEST_F(VendorImagingCli, SidexisReadListsRecordsAndRefusesABadLength) {
  // The reader prints each record on its own line as tab-separated fields, with the surname's
  // code-page byte shown as a readable character.
  std::string good = imaging::vendors::MailboxRecord({"N", "M\x81ller", "Eva", ""}) +
                     imaging::vendors::MailboxRecord({"A", "1001"});
  testkit::WriteFileBytes(Root() / "box.dat", good);
  auto r = Cli("sidexis read '" + (Root() / "box.dat").string() + "'");
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "N\tMüller\tEva\t\nA\t1001\n");

  // Adds a third record whose length field says 9 while 10 bytes follow, because the std::string
  // length also counts the literal's closing NUL.
  testkit::WriteFileBytes(Root() / "bad.dat", good + std::string("\x09\x00N\0abc\r\n", 10));
  r = Cli("sidexis read '" + (Root() / "bad.dat").string() + "'");
  EXPECT_EQ(r.rc, 1);
  // Nothing is printed even though the first two records are good, so output appears only when the
  // whole file reads.
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("record 3 at byte " + std::to_string(good.size()) + ": the length 9 does not match"),
            std::string::npos)
      << r.err;
  // This call exits with 2, which keeps it apart from the exit code 1 of a file that does not
  // parse.
  EXPECT_EQ(Cli("sidexis list x").rc, 2);
}

TEST_F(VendorImagingCli, KranioReturnsItsDiagnosesAndIsAwaitedWhenNotMinimized) {
  auto r = Cli("call MoxStartKranioWithPatDiag 1003");
  EXPECT_EQ(r.out, "1\ndiagnoses=Klasse II/1\ndiagnoses=Tiefer Biss\ndiagnoses=Engstand UK\n") << r.err;
  EXPECT_EQ(r.err, "");

  // Version 5.3 with minimize=no makes the call wait for the program, which the simulator keeps
  // running for 800 ms.
  testkit::WriteFileBytes(Native("C:\\Programme\\Kranio\\kranio.ini"),
                          "[kranio]\r\nversion=5.3\r\nminimize=no\r\n[sim]\r\nRunMs=800\r\n");
  auto start = std::chrono::steady_clock::now();
  r = Cli("call MoxStartKranioWithPat 1001");
  EXPECT_EQ(r.out, "1\n") << r.err;
  // Returned only after the program ended: its window has gone with it.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 800ms);
  // No window with the patient's title is left, so the call returned only after the program had
  // closed.
  EXPECT_EQ(compat::FindWindow(nullptr, "Mox-Kranio - M\xFCller, Hans"), nullptr);
  std::string log = WaitFor("C:\\Programme\\Kranio\\kranio.log", "patient=1001");
  EXPECT_NE(log.find("patient=1001 M\xFCller, Hans birthday=12.04.1958"), std::string::npos) << log;

  // Version 5.3 takes diagnoses after the notice (the simulator's default lines).
  r = Cli("call MoxStartKranioWithPatDiag 1003");
  EXPECT_EQ(r.out, "1\ndiagnoses=Klasse II/1\ndiagnoses=Tiefer Biss\n");
  // The version notice goes to stderr as a HaltI line, while the diagnoses the program did return
  // still come out on stdout.
  EXPECT_EQ(r.err,
            "HaltI|Funktion nicht verfügbar|Die Übernahme klinischer Kommentare ist erst ab Mox-Kranio Version 5.4 "
            "verfügbar.\n");
}

}  // namespace
