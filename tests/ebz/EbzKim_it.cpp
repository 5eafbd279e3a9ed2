// Signing, KIM dispatch and answers through the CLI on fresh `init --demo`
// roots, with the real telematics stand-in (libmoxegk.so), the simulated
// insurer (moxfremd-insurer) and the plan-module stand-ins: every answer the
// insurer can give, every transport result, a tampered container, an
// answer without creation date, the service codes that decide a send.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <functional>

#include "host/records/KtDatabase.h"
#include "host/records/ZBehandlung.h"
#include "host/records/ZPlan.h"
#include "testkit/Children.h"
#include "testkit/CliProcess.h"
#include "testkit/CliRun.h"
#include "testkit/TestRoot.h"
#include "testkit/TextLines.h"

namespace {

namespace fs = std::filesystem;

// SetUp expects `ebz write` to print this application number for patient 1001, plan 1, at its
// fixed time; kFile is the stored document, single-quoted for the shell.
const std::string kAntrag = "0111123452403ZE000000100100101";
const std::string kFile = "'C:\\Mox\\Data\\EBZ\\1001\\ZE\\EEBZ0_" + kAntrag + ".xml'";

using testkit::Fields;
using testkit::Lines;

// A program with a deadline: stdout and exit code.
testkit::CliResult RunProgram(const std::string& command) {
  testkit::CliResult r;
  // timeout sends TERM after 60 seconds and KILL 5 seconds later, so a hung program cannot stall
  // the suite; 2>&1 folds stderr into out, which is all RunProgram returns.
  FILE* p = popen(("timeout -k 5 60 " + command + " 2>&1").c_str(), "r");
  // If the pipe cannot be opened, the result is returned as constructed, without running anything.
  if (!p) return r;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int st = pclose(p);
  // A program ended by a signal gives -1 instead of an exit code.
  r.rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

class EbzKim : public testkit::TestRoot {
 protected:
  void SetUp() override {
    TestRoot::SetUp();
    // Each test starts on a fresh demo root that already holds one written ZER application for
    // patient 1001, plan 1; the fixed --now makes its number equal kAntrag, which is asserted
    // here.
    ASSERT_EQ(Cli("init --demo").rc, 0);
    const auto w = Cli("--now 20240301101500 ebz write 1001 1 --kind ZER --signer Z01");
    ASSERT_EQ(w.rc, 0) << w.out << w.err;
    ASSERT_NE(w.out.find("antrag=" + kAntrag), std::string::npos) << w.out;
  }

  testkit::CliResult Cli(const std::string& args) { return testkit::RunCli(Root(), args); }
  testkit::CliResult Insurer(const std::string& args) {
    // The insurer runs at 20240305120000, after every send in these tests, on the same root; its
    // output and exit code come back through RunProgram.
    return RunProgram(testkit::PluginPath("moxfremd-insurer").string() + " --root '" + Root().string() + "' --now 20240305120000 " + args);
  }
  void SetModule(const std::string& key, const std::string& value) {
    // Writes into the KIM section of the module's ini under plugins; sends read it, so it must be
    // set before the command it should affect.
    ASSERT_EQ(Cli("ini set '" + (Root() / "plugins" / "moxegk.ini").string() + "' KIM " + key + " " + value).rc, 0);
  }
  std::vector<fs::path> Messages(const std::string& box) {
    std::vector<fs::path> out;
    std::error_code ec;
    // The error_code overload makes a box folder that does not exist yield an empty list instead
    // of throwing.
    for (const auto& e : fs::directory_iterator(Root() / "kim" / box, ec)) out.push_back(e.path());
    return out;
  }
  std::vector<std::vector<std::string>> History() {
    std::vector<std::vector<std::string>> out;
    // Each history line becomes one vector of fields; the tests read field 0 as the number, 2 and
    // 3 as the dates of signature and send, 4 as the creation date, 6 as the signer, 8 as the kind
    // and 11 as the answer indicator.
    for (const auto& line : Lines(Cli("ebz history 1001 1").out)) out.push_back(Fields(line));
    return out;
  }
  // The plan's EBZ status and the patient's treatment comment lines.
  std::string PlanStatus() {
    std::string status;
    WithDatabase([&] {
      // A read-only handle; the status stays empty when plan 1 of patient 1001 is not found.
      CZPlan plan(dbDatabaseRO);
      plan.ClearAll();
      plan.m_PatNr = "1001";
      plan.m_LfdPlan = "1";
      if (plan.GetByK1() == kKtOk) status = plan.m_EBZStatus;
    });
    return status;
  }
  std::vector<std::string> Comments() {
    std::vector<std::string> out;
    WithDatabase([&] {
      CZBeh beh(dbDatabaseRO);
      beh.ClearAll();
      beh.m_PatNr = "1001";
      // Walks patient 1001's treatment records from the first one by key 1 and keeps only those of
      // kind k, as plan|text.
      for (int st = beh.GetByK1(kKtLeading); st == kKtOk; st = beh.Next())
        if (beh.m_Art == "k") out.push_back(beh.m_PlanNr + "|" + beh.m_Text);
    });
    return out;
  }
  // A failed open returns from this helper only and skips both work and the close; the test goes
  // on with empty results and the failure recorded.
  static void WithDatabase(const std::function<void()>& work) {
    ASSERT_TRUE(host::OpenPracticeDatabase().ok());
    work();
    host::ClosePracticeDatabase();
  }
  std::string PlanModuleLog() { return testkit::ReadFileBytes(Root() / "planmodules.log"); }
};

TEST_F(EbzKim, SentApplicationGoesToTheOutboxOnceAndItsContainerVerifiesAgainstTheTestCa) {
  // The send time 10:17 becomes part of the container's name below.
  const auto s = Cli("--now 20240301101700 ebz send " + kFile);
  EXPECT_EQ(s.out, "true\n") << s.err;
  const auto out = Messages("outbox");
  ASSERT_EQ(out.size(), 1u);
  const std::string ini = testkit::ReadFileBytes(out[0] / "message.ini");
  const std::string container = "EEBZ0_" + kAntrag + ".xml_20240301101700.p7s";
  EXPECT_NE(ini.find("service=65\r\n"), std::string::npos) << ini;  // 1.6.0, ZE
  EXPECT_NE(ini.find("sender=praxis.lindenplatz@demo.kim.telematik\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("receiver=108310400\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("file=" + container + "\r\n"), std::string::npos) << ini;
  // openssl cms -verify exits non-zero if the signature or its chain to the test CA does not check
  // out; the extracted content is discarded.
  const auto verify = RunProgram("openssl cms -verify -inform DER -in '" + (out[0] / container).string() + "' -CAfile '" +
                          Native("C:\\Mox\\DataRO\\Telematik\\test-ca.pem").string() + "' -out /dev/null");
  EXPECT_EQ(verify.rc, 0) << verify.out;
  // Signed with the dentist's card, sent: date of signature and send, status "c".
  const auto h = History();
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0][2], "20240301");
  EXPECT_EQ(h[0][3], "20240301");
  EXPECT_EQ(h[0][6], "Z01");
  EXPECT_EQ(PlanStatus(), "c");
  // A second send is refused and sends nothing.
  const auto again = Cli("ebz send " + kFile);
  EXPECT_EQ(again.out, "false\n");
  EXPECT_EQ(again.err, "HaltE|Versand nicht nögkich|Das Dokument wurde schon übermittelt.\n");
  EXPECT_EQ(Messages("outbox").size(), 1u);
  // The card keys are the user's alone.
  struct stat st {};
  ASSERT_EQ(::stat((Root() / "plugins" / "moxegk-karten" / "Z01.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(EbzKim, TamperedContainerGetsAnErrorDocumentNeverAnAnswer) {
  ASSERT_EQ(Cli("--now 20240301101700 ebz send " + kFile).rc, 0);
  const auto out = Messages("outbox");
  ASSERT_EQ(out.size(), 1u);
  const fs::path container = out[0] / ("EEBZ0_" + kAntrag + ".xml_20240301101700.p7s");
  std::string bytes = testkit::ReadFileBytes(container);
  // More than 400 bytes ensure that the byte flipped at the middle lies inside the container, not
  // at its edge.
  ASSERT_GT(bytes.size(), 400u);
  // Flipping the lowest bit of one byte breaks the signature while the file keeps its name and
  // size.
  bytes[bytes.size() / 2] ^= 0x01;
  testkit::WriteFileBytes(container, bytes);
  EXPECT_EQ(Insurer("").rc, 0);
  const auto r = Cli("--now 20240305130000 ebz receive");
  // Both lines name the same application: the message was delivered, and its content is an error
  // document.
  EXPECT_EQ(r.out, "delivered=" + kAntrag + " patient=1001\nerror=" + kAntrag + " patient=1001\n") << r.err;
  const auto h = History();
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[1][8], "4");
  EXPECT_EQ(PlanStatus(), "e");
  EXPECT_TRUE(Messages("inbox").empty());
}

struct AnswerCase {
  const char* name;
  const char* args;      // of the insurer
  const char* second;    // the second line of `ebz receive`
  const char* kind;      // history kind of the received document
  const char* indicator; // answer indicator of that line
  const char* status;    // plan status afterwards
  // These are the expected treatment comment lines, each in the form plan|text.
  std::vector<std::string> comments;
  // Whether the plan module log must show plan 1 of patient 1001 opened.
  bool planOpened;
};

class EbzKimAnswer : public EbzKim, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(EbzKimAnswer, InsurersAnswerIsStoredRecordedAndCommented) {
  const AnswerCase& c = GetParam();
  ASSERT_EQ(Cli("--now 20240301101700 ebz send " + kFile).rc, 0);
  const auto ins = Insurer(c.args);
  EXPECT_EQ(ins.rc, 0) << ins.out;
  const auto r = Cli("--now 20240305130000 ebz receive");
  EXPECT_EQ(r.rc, 0) << r.err;
  const auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out << r.err;
  EXPECT_EQ(lines[0], "delivered=" + kAntrag + " patient=1001");
  // rfind with position 0 can only match at the start, so this is a prefix test; the line goes on
  // after the prefix.
  EXPECT_EQ(lines[1].rfind(c.second, 0), 0u) << lines[1];
  const auto h = History();
  // An empty kind means the answer added no history line, so only the sent application's line
  // remains.
  ASSERT_EQ(h.size(), std::string(c.kind).empty() ? 1u : 2u);
  if (h.size() == 2) {
    EXPECT_EQ(h[1][0], kAntrag);
    EXPECT_EQ(h[1][4], "20240305");  // the document's creation date
    EXPECT_EQ(h[1][8], c.kind);
    EXPECT_EQ(h[1][11], c.indicator);
  }
  EXPECT_EQ(PlanStatus(), c.status);
  EXPECT_EQ(Comments(), c.comments);
  // The plan module log holds exactly this one line when the plan was opened and stays empty
  // otherwise.
  EXPECT_EQ(PlanModuleLog(), c.planOpened ? "moxzeplan MoxZePlanEBZ patient=1001 plan=1\n" : "");
}

// Each row runs the same send, answer and receive; approval with subsidy 5 gives the comment
// without a percentage, and an error that names the application records kind 4 and status e.
const AnswerCase kAnswers[] = {
    {"approved_75", "--answer approved --subsidy 2", "answer=", "3", "1", "l",
     {"1|(eHKP) Antwort der Kasse: genehmigt (75%)"}, true},
    {"approved_unknown_subsidy", "--answer approved --subsidy 5", "answer=", "3", "1", "l",
     {"1|(eHKP) Antwort der Kasse: genehmigt"}, true},
    {"missing_insurance", "--answer missing", "answer=", "3", "2", "l",
     {"1|(eHKP) Antwort der Kasse: fehlende Versicherung"}, true},
    {"rejected", "--answer rejected --reasons 11,12", "answer=", "3", "3", "l",
     {"1|(eHKP) Antwort der Kasse: abgelehnt"}, true},
    {"error_naming_the_application", "--answer error", "error=", "4", "", "e", {}, true},
    // An error without application number cannot be assigned: shown, nothing recorded.
    {"fatal_error", "--answer fatal", "error=0000000FEH", "", "", "d", {}, false},
};

// The lambda names each instance after its case, so a failure shows, for example, .../approved_75.
INSTANTIATE_TEST_SUITE_P(Insurer, EbzKimAnswer, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EbzKim, AnswerWithoutCreationDateIsStoredWithTodaysDate) {
  ASSERT_EQ(Cli("--now 20240301101700 ebz send " + kFile).rc, 0);
  ASSERT_EQ(Insurer("--omit-creation-date").rc, 0);
  // The answer lacks a creation date, so the receive day 20240307 is used; the stored file name
  // carries that day with time 120000, not the clock time 080910.
  ASSERT_EQ(Cli("--now 20240307080910 ebz receive").rc, 0);
  const auto h = History();
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[1][4], "20240307");
  const auto files = Cli("files list 'C:\\Mox\\Data\\EBZ\\1001\\ZE'").out;
  EXPECT_NE(files.find("EEBZ1_" + kAntrag + "_20240307120000.xml"), std::string::npos) << files;
  const auto read = Cli("ebz read 'C:\\Mox\\Data\\EBZ\\1001\\ZE\\EEBZ1_" + kAntrag + "_20240307120000.xml'");
  EXPECT_EQ(read.rc, 0) << read.err;
  EXPECT_NE(read.out.find("antwort=genehmigt (75%)\n"), std::string::npos) << read.out;
  // The document read back still holds both the answer and the findings.
  EXPECT_NE(read.out.find("befund=2.1,15,1\n"), std::string::npos) << read.out;
}

// This struct describes one failing transport result: the module's code, the message expected on
// stderr and the plan status.
struct TransportCase {
  const char* result;  // [KIM] Ergebnis of the module
  const char* box;
  const char* status;  // plan status afterwards
};

class EbzKimTransport : public EbzKim, public ::testing::WithParamInterface<TransportCase> {};

TEST_P(EbzKimTransport, TransportResultGivesItsMessageAndMarkerAndLeavesTheApplicationSendable) {
  const TransportCase& c = GetParam();
  // This is set before the send, so the module returns this result instead of handing the message
  // over.
  SetModule("Ergebnis", c.result);
  const auto s = Cli("ebz send " + kFile);
  EXPECT_EQ(s.out, "false\n");
  EXPECT_EQ(s.err, std::string(c.box) + "\n");
  EXPECT_EQ(PlanStatus(), c.status);
  EXPECT_TRUE(Messages("outbox").empty());
  EXPECT_EQ(History()[0][3], "");  // no send date
  // Nothing but the first signed container is left in the store.
  const auto files = Cli("files list 'C:\\Mox\\Data\\EBZ\\1001\\ZE'").out;
  // The timestamped containers of a send have .xml_ in their name; finding none shows the failed
  // send left no container behind.
  EXPECT_EQ(files.find(".xml_"), std::string::npos) << files;
  // Switching the result back to 1 proves the application can still be sent.
  SetModule("Ergebnis", "1");
  EXPECT_EQ(Cli("ebz send " + kFile).out, "true\n");
}

const TransportCase kTransports[] = {
    {"2", "HaltI|Mox|Abbruch durch den Benutzer.", "b"},
    {"-1", "HaltE|Achtung|Versand gescheitert...", "b"},
    {"-2",
     "HaltE|Mox|Aufgrund der fehlenden Empfangsadresse der zuständigen Krankenkasse kann das Dokument nicht "
     "übermittelt werden.",
     "b"},
};

INSTANTIATE_TEST_SUITE_P(Module, EbzKimTransport, ::testing::ValuesIn(kTransports),
                         [](const auto& info) { return "result_" + std::string(info.param.result[0] == '-' ? "minus" : "") +
                                                       std::string(info.param.result).substr(info.param.result[0] == '-'); });

TEST_F(EbzKim, ServiceCodeDecidesTheSend) {
  // 1.3.0 has no code for periodontal plans: nothing is signed or sent.
  ASSERT_EQ(Cli("--now 20220501101500 ebz write 1004 1 --kind PAR --version 130").rc, 0);
  const auto pa = Cli("--now 20220501101600 ebz send 'C:\\Mox\\Data\\EBZ\\1004\\PA\\EEBZ0_0111123452205PA000000100400101.xml'");
  EXPECT_EQ(pa.out, "false\n");
  EXPECT_EQ(pa.err, "HaltE|Achtung|Dienstkennung PAR unbekannt\n");
  // 2.1.0 "UP": 126.
  ASSERT_EQ(Cli("--now 20260501101500 ebz write 1004 1 --kind UPT --version 210").rc, 0);
  // A 2.1.0 UPT application is stored under PA, with UP in its number.
  const auto up = Cli("--now 20260501101600 ebz send 'C:\\Mox\\Data\\EBZ\\1004\\PA\\EEBZ0_0111123452605UP000000100400101.xml'");
  EXPECT_EQ(up.out, "true\n") << up.err;
  const auto out = Messages("outbox");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NE(testkit::ReadFileBytes(out[0] / "message.ini").find("service=126\r\n"), std::string::npos);
}

// The insurer checks each application against the frame schema of its own
// version, also where two versions share one data namespace.
TEST_F(EbzKim, TheInsurerAnswersTheApplicationsOfEachVersionTheLibraryWrites) {
  // Each version is written on a day when it is current, and each send happens at a fixed time on
  // that same day.
  for (const auto& [now, version] : {std::pair<std::string, std::string>{"20260301", "200"}, {"20260501", "210"}}) {
    const auto w = Cli("--now " + now + "101500 ebz write 1001 1 --kind ZER --version " + version);
    ASSERT_EQ(w.rc, 0) << w.out << w.err;
    const size_t file = w.out.find("file=");
    ASSERT_NE(file, std::string::npos) << w.out;
    // Offset 5 is the length of "file="; the path ends at the next newline.
    const std::string stored = w.out.substr(file + 5, w.out.find('\n', file) - file - 5);
    const auto s = Cli("--now " + now + "101600 ebz send '" + stored + "'");
    ASSERT_EQ(s.out, "true\n") << version << "\n" << s.err;
  }
  const auto ins = Insurer("");
  EXPECT_EQ(ins.rc, 0) << ins.out;
  // The insurer prints one line per answered application, two in all.
  const auto answered = Lines(ins.out);
  ASSERT_EQ(answered.size(), 2u) << ins.out;
  // After its first space, each line holds the verdict, which must be approved.
  for (const auto& line : answered) EXPECT_EQ(line.substr(line.find(' ') + 1), "approved") << ins.out;
}

// Of two sends of one application at once only one hands it over: the second
// finds the first one's claim before that has reached the outbox.
TEST_F(EbzKim, ASecondSendWhileTheFirstIsUnderWayIsRefused) {
  const fs::path release = Root() / "release";
  // The test expects the module to wait for the release file and to create release.wartet while
  // waiting; the quotes keep the path whole in the ini.
  SetModule("WartenAuf", "'" + release.string() + "'");
  // One deadline serves both the wait below and the end of the first process.
  const auto deadline = std::chrono::steady_clock::now() + testkit::kTestDeadline;
  // CliProcess takes its arguments directly, without a shell, so kFile's single quotes are cut
  // off.
  testkit::CliProcess first(Root(), {"--now", "20240301101700", "ebz", "send", kFile.substr(1, kFile.size() - 2)});
  ASSERT_TRUE(testkit::WaitUntil([&] { return fs::exists(release.string() + ".wartet"); }, deadline));
  // This send starts while the first process is held in the module, before its message reaches the
  // outbox.
  const auto second = Cli("ebz send " + kFile);
  EXPECT_EQ(second.out, "false\n");
  EXPECT_EQ(second.err, "HaltE|Versand nicht nögkich|Das Dokument wurde schon übermittelt.\n");
  // Writing an empty release file lets the first process go on.
  testkit::WriteFileBytes(release, "");
  const auto done = first.Wait(deadline);
  EXPECT_EQ(done.out, "true\n") << done.err;
  EXPECT_EQ(Messages("outbox").size(), 1u);
  // The send date is the fixed day of the first process.
  EXPECT_EQ(History()[0][3], "20240301");
}

// The sending process ends right after the message reached the outbox: the
// claim it stored before tells the next send that the document went.
TEST_F(EbzKim, ASendCutOffAfterTheHandOverIsNotRepeated) {
  // The module ends the process right after the hand-over; the test expects exit code 9 from that
  // cut.
  SetModule("AbbruchNachVersand", "1");
  const auto cut = Cli("--now 20240301101700 ebz send " + kFile);
  EXPECT_EQ(cut.rc, 9) << cut.out << cut.err;
  EXPECT_EQ(Messages("outbox").size(), 1u);
  // The switch is reset so the next send runs normally and its refusal can come only from the
  // stored claim.
  SetModule("AbbruchNachVersand", "0");
  const auto again = Cli("ebz send " + kFile);
  EXPECT_EQ(again.out, "false\n");
  EXPECT_EQ(again.err, "HaltE|Versand nicht nögkich|Das Dokument wurde schon übermittelt.\n");
  EXPECT_EQ(Messages("outbox").size(), 1u);
}

TEST_F(EbzKim, KimSimulationSendsNothingAndCountsAsSent) {
  // Sets the simulation switch in the registry as a DWORD of 1 before the send.
  ASSERT_EQ(Cli("reg add 'HKLM\\Software\\Kelto\\Mox' /v MoxKimSim /t REG_DWORD /d 1 /f").rc, 0);
  EXPECT_EQ(Cli("--now 20240301101700 ebz send " + kFile).out, "true\n");
  EXPECT_TRUE(Messages("outbox").empty());
  const auto h = History();
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0][2], "");  // nothing signed
  EXPECT_EQ(h[0][3], "20240301");
  EXPECT_EQ(PlanStatus(), "c");
}

TEST_F(EbzKim, UnknownSignerSignsNothing) {
  const auto s = Cli("ebz sign " + kFile);
  // Signing alone writes the container next to the document as .xml.p7s.
  EXPECT_EQ(s.out, "signed=C:\\Mox\\Data\\EBZ\\1001\\ZE\\EEBZ0_" + kAntrag + ".xml.p7s\n") << s.err;
  // Z99 names no known signer: the send fails, nothing reaches the outbox and no send date is
  // written.
  const auto bad = Cli("ebz send " + kFile + " --signer Z99");
  EXPECT_EQ(bad.out, "false\n");
  EXPECT_TRUE(Messages("outbox").empty());
  EXPECT_EQ(History()[0][3], "");
}

}  // namespace
