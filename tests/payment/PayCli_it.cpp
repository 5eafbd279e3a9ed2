// The pay and bank commands through the built CLI on a root made by init.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "testkit/CliRun.h"
#include "testkit/TestRoot.h"

namespace {

// Every test starts on a root where the CLI's init has already succeeded; an init failure stops
// the test in SetUp, before its body runs.
class PayCli : public testkit::TestRoot {
 protected:
  void SetUp() override {
    TestRoot::SetUp();
    const auto init = testkit::RunCli(Root(), "init");
    ASSERT_EQ(init.rc, 0) << init.err;
  }
  // Writes the simulated terminal's settings file: the given [Terminal] lines, then a fixed card.
  // Each line passed in must end in a newline, because "[Card]" is appended directly after them.
  void Terminal(const std::string& lines) {
    testkit::WriteFileBytes(Root() / "plugins" / "mklterm.ini",
                            "[Terminal]\n" + lines + "[Card]\nBLZ=37040044\nKonto=532013000\nLand=280\n");
  }
  // Reads the journal through the CLI's own "pay journal" command and splits its stdout into
  // lines. The exit code is not checked, and empty output yields an empty vector.
  std::vector<std::string> Journal() {
    const auto run = testkit::RunCli(Root(), "pay journal");
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(PayCli, PaysReadsTheCardAndKeepsTheJournal) {
  // In a fresh root the first payment gets receipt 0001.
  auto paid = testkit::RunCli(Root(), "pay 1234");
  EXPECT_EQ(paid.rc, 0) << paid.err;
  EXPECT_EQ(paid.out, "\nreceipt=0001\nstatus=1\n");
  // The note on stderr to watch the terminal is the same line that the concurrency test below
  // polls for.
  EXPECT_EQ(paid.err, "KeinHalt|Mox|Beachten Sie bitte die Anzeige am Zahlungs-Terminal...\n");
  auto card = testkit::RunCli(Root(), "pay readcard");
  EXPECT_EQ(card.out, "blz=37040044\naccount=532013000\ncountry=280\niban=DE89370400440532013000\n");
  EXPECT_EQ(testkit::RunCli(Root(), "pay storno 1234 0001").out, "\n");
  // Cancelling the same amount and receipt a second time is refused with exit code 1, not accepted
  // again.
  EXPECT_EQ(testkit::RunCli(Root(), "pay storno 1234 0001").rc, 1) << "a receipt is cancelled once";
  EXPECT_EQ(testkit::RunCli(Root(), "pay closing").rc, 0);
  // The count covers the calls made above; the usage errors below come after it, so they do not
  // affect it.
  EXPECT_EQ(Journal().size(), 4u);
  // Each malformed argument is a usage error with exit code 2, which is kept apart from exit code
  // 1 for a refused operation. The empty entry runs "pay " with no amount at all.
  for (const char* bad : {"", "0", "-5", "12x", "storno 100", "journal x"})
    EXPECT_EQ(testkit::RunCli(Root(), std::string("pay ") + bad).rc, 2) << bad;
}

TEST_F(PayCli, ASecondProcessIsRefusedWhileTheFirstPays) {
  // The terminal answers only when the test lets it, however slow the machine.
  Terminal("HoldWhile=hold\n");
  // While this empty file exists, the terminal set up with HoldWhile=hold does not answer, so the
  // first payment stays inside the terminal for as long as the test needs.
  testkit::WriteFileBytes(Root() / "plugins" / "hold", "");
  // The first payment runs on another thread so that this thread can start a second process
  // meanwhile. Every path removes the hold file before calling first.get(); otherwise get would
  // wait forever.
  auto first = std::async(std::launch::async, [&] { return testkit::RunCli(Root(), "pay 1000"); });
  // Wait (with a deadline) until the first process holds the terminal: its
  // note to watch the terminal comes once it has the lock. (Probing the lock
  // itself would take it from the first process for a moment.)
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Polls cli-stderr.txt in the root, checking whether its first line starts with "KeinHalt|".
  // rfind with position 0 is a prefix test.
  bool held = false;
  while (!held && std::chrono::steady_clock::now() < deadline) {
    std::ifstream err(Root() / "cli-stderr.txt");
    std::string line;
    held = std::getline(err, line) && line.rfind("KeinHalt|", 0) == 0;
    if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // On timeout, the hold file is released first so the first process can finish, and its result is
  // reported.
  if (!held) {
    std::filesystem::remove(Root() / "plugins" / "hold");
    const auto ran = first.get();
    FAIL() << "the first payment never took the terminal: " << ran.rc << " " << ran.out << ran.err;
  }
  const auto second = testkit::RunCli(Root(), "pay 2000");
  EXPECT_EQ(second.rc, 1);
  // A refused payment prints an empty receipt and status 0.
  EXPECT_EQ(second.out, "Das Zahlungs-Terminal wird bereits von einer anderen Mox-Instanz verwendet!\nreceipt=\nstatus=0\n");
  // Releasing the hold lets the first payment complete with receipt 0001.
  std::filesystem::remove(Root() / "plugins" / "hold");
  const auto done = first.get();
  EXPECT_EQ(done.rc, 0);
  EXPECT_EQ(done.out, "\nreceipt=0001\nstatus=1\n");
  // There is exactly one journal line, so the refused second payment left no entry. The journal
  // writes the receipt as 1, while stdout shows it as 0001.
  const auto journal = Journal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_NE(journal[0].find("op=pay amount=1000 receipt=1 result=booked"), std::string::npos);
}

TEST_F(PayCli, ALostAnswerIsReportedByTheNextPayment) {
  // With the terminal's answer lost, the payment fails. The next payment, even with an approving
  // terminal, still fails with exit code 1 and reports the earlier payment "ohne Quittung". Both
  // attempts reach the journal.
  Terminal("Answer=lose\n");
  EXPECT_EQ(testkit::RunCli(Root(), "pay 5000").rc, 1);
  Terminal("Answer=approve\n");
  const auto next = testkit::RunCli(Root(), "pay 5000");
  EXPECT_EQ(next.rc, 1);
  EXPECT_NE(next.out.find("ohne Quittung"), std::string::npos) << next.out;
  EXPECT_EQ(Journal().size(), 2u);
}

TEST_F(PayCli, BankChecksOnTheLibrarysDirectoryAndAfterAnUpdate) {
  // Before any update, the check runs on the library's own bank directory.
  EXPECT_EQ(testkit::RunCli(Root(), "bank check 37040044 123456789").out,
            "blz=0\nname=Commerzbank\nbic=\naccount=211\n");
  EXPECT_EQ(testkit::RunCli(Root(), "bank iban 37040044 532013000").out, "iban=DE89370400440532013000\nresult=0\n");
  EXPECT_EQ(testkit::RunCli(Root(), "bank checkiban DE89370400440532013000").out, "true\n");
  EXPECT_EQ(testkit::RunCli(Root(), "bank checkiban DE12").out, "false\n");
  const auto file = testkit::StandardsPath("bundesbank-blz/blz_excerpt_2013_utf8.txt");
  // The path is put in single quotes so that a path containing spaces stays one argument of the
  // command line.
  const auto update = testkit::RunCli(Root(), "bank update '" + file.string() + "'");
  // The excerpt file holds 25 records for 21 distinct banks; after the update, the Postbank entry
  // with its BIC is known.
  EXPECT_EQ(update.out, "records=25\nbanks=21\n") << update.err;
  EXPECT_EQ(testkit::RunCli(Root(), "bank check 10010010 1000003").out,
            "blz=0\nname=Postbank\nbic=PBNKDEFF100\naccount=0\n");
  EXPECT_EQ(testkit::RunCli(Root(), "bank bic DE29100100100001000003").out, "PBNKDEFF100\n");
  testkit::WriteFileBytes(Root() / "bad.txt", "not a bank file\n");
  const auto bad = testkit::RunCli(Root(), "bank update '" + (Root() / "bad.txt").string() + "'");
  EXPECT_EQ(bad.rc, 1);
  EXPECT_NE(bad.err.find("line 1: record of 15 characters"), std::string::npos) << bad.err;
  // The data is still as the good update left it, so the refused file was not applied even in
  // part.
  EXPECT_EQ(testkit::RunCli(Root(), "bank check 10010010 1000003").out,
            "blz=0\nname=Postbank\nbic=PBNKDEFF100\naccount=0\n") << "the refused file changed nothing";
}

}  // namespace
