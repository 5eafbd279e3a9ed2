// Every hand-off of patient data on a demo root writes its journal entry, and
// `audit list|verify|export` show it; a journal that cannot be written stops
// the hand-off before anything is sent.
#include <gtest/gtest.h>

#include <memory>

#include "store/PracticeStore.h"
#include "testkit/DemoRootCli.h"
#include "testkit/LoopbackSim.h"
#include "testkit/TextLines.h"

namespace {

class AuditJournalCli : public testkit::DemoRootCli {
 protected:
  // Runs a statement on the root's practice database behind the program's back.
  void Tamper(const std::string& sql) {
    auto db = store::OpenPracticeStore(store::OpenMode::ReadWrite);
    ASSERT_TRUE(db.ok()) << db.error().message;
    auto done = store::Execute(**db, sql);
    ASSERT_TRUE(done.ok()) << done.error().message;
  }
};

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) out.push_back(line.substr(start, tab - start));
  out.push_back(line.substr(start));
  return out;
}

TEST_F(AuditJournalCli, EveryHandOffWritesItsEntry) {
  testkit::LoopbackSim ident(testkit::PluginPath("mox-ident"),
                             {"--config", Native("C:\\Mox\\Sim\\VDDSiDENT\\ident.ini").string()},
                             Native("C:\\Mox\\Sim\\VDDSiDENT"));
  ASSERT_NE(ident.Port(), 0);
  testkit::LoopbackSim meditec(testkit::PluginPath("mox-meditec"),
                               {"--config", Native("C:\\Programme\\MeditecSim\\meditec.ini").string()}, Root() / "meditec");
  ASSERT_NE(meditec.Port(), 0);
  const auto players = testkit::Lines(Cli("patientcall players Praxis").out);
  ASSERT_FALSE(players.empty());
  const std::string key = Fields(players[0]).at(3);
  ASSERT_EQ(Cli("patientcall set Praxis 0 Wartezimmer 127.0.0.1:" + std::to_string(meditec.Port()) + " '" + key + "'").rc, 0);
  ASSERT_EQ(Cli("--now 20240301101500 ebz write 1001 1 --kind ZER --signer Z01").rc, 0);
  testkit::WriteFileBytes(Root() / "brief.pdf", "%PDF-1.4 Brief\n");

  struct HandOff {
    std::string command;
    std::string expected;  // what the hand-off's CLI prints first
    std::vector<std::string> entries;  // patient, count, receiver, operation, kinds, outcome (tabs), one per entry
  } handOffs[] = {
      {"call Pat2VDDSmedia 1001 MOXSIM_ROENTGEN", "true", {"1001\t1\tVDDS-media MOXSIM_ROENTGEN\tPat2VDDSmedia\tidentity,address,insurance\tsent"}},
      {"vddsmedia take 1001", "", {"1001\t1\tVDDS-media BVS_ARCHIV\ttake pictures\tidentity,address,insurance\tsent"}},
      {"call Pat2Sidexis 1001", "true", {"1001\t1\tSIDEXIS\tPat2Sidexis\tidentity\tsent"}},
      {"call Pat2Kodak 1001", "true", {"1001\t1\tKodak\tPat2Kodak\tidentity\tsent"}},
      {"call Pat2byzz 1003", "true", {"1003\t1\tbyzz\tPat2byzz\tidentity\tsent"}},
      {"call MoxStartKranioWithPat 1001", "1", {"1001\t1\tMox-Kranio\tMoxStartKranioWithPat\tidentity\tsent"}},
      {"call CallVDDSiDENTMethod 'Anfrage' Abfrage PatNr 1001", "true", {"1001\t1\tVDDS iDENT\tAbfrage\tidentity\tsent"}},
      {"advisor export 1001 'C:\\Mox\\Temp\\advisor.xml'", "", {"1001\t1\tpatient advisor\tadvisor export\tidentity,address,findings\tsent"}},
      {"patientcall send Praxis 0 'Frau Schäfer bitte'", "true", {"\t1\twaiting-room player Wartezimmer\tpatient call\tidentity\tsent"}},
      {"--now 20240301101700 ebz send 'C:\\Mox\\Data\\EBZ\\1001\\ZE\\EEBZ0_0111123452403ZE000000100100101.xml'",
       "true",
       {"1001\t1\tTelematik signature\tEBZ sign 0111123452403ZE000000100100101\tidentity,insurance,findings\tsent",
        "1001\t1\tKIM\tEBZ send IK *\tidentity,insurance,findings\tsent"}},
      {"archive file 1001 '" + (Root() / "brief.pdf").string() + "'", "", {"1001\t1\tdocument archive\tarchive file\tidentity,documents\tsent"}},
      {"letter Vorsorge.rtf --out 'C:\\Mox\\Temp\\v.rtf' '[NAME]=Eva Muster'", "", {"\t1\tword processor\tletter Vorsorge.rtf\tidentity,address\tsent"}},
      {"gdpdu export '" + (Root() / "gdpdu").string() + "'", "", {"many\t\ttax audit (GDPdU)\tgdpdu export\tidentity,address,findings,billing\tsent"}},
  };
  size_t seen = 0;
  for (const auto& h : handOffs) {
    SCOPED_TRACE(h.command);
    const auto r = Cli(h.command);
    EXPECT_EQ(r.rc, 0) << r.out << r.err;
    if (!h.expected.empty()) {
      EXPECT_EQ(testkit::Lines(r.out).at(0), h.expected) << r.err;
    }
    const auto list = testkit::Lines(Cli("audit list").out);
    ASSERT_EQ(list.size(), seen + h.entries.size());
    for (size_t i = 0; i < h.entries.size(); ++i) {
      auto f = Fields(list[seen + i]);
      ASSERT_EQ(f.size(), 10u) << list[seen + i];
      EXPECT_EQ(f[0], std::to_string(seen + i + 1));
      const auto want = Fields(h.entries[i]);
      EXPECT_EQ(f[4], want[0]);
      if (!want[1].empty()) {
        EXPECT_EQ(f[5], want[1]);
      }
      EXPECT_EQ(f[6], want[2]);
      if (want[3].ends_with('*')) {
        EXPECT_TRUE(f[7].starts_with(want[3].substr(0, want[3].size() - 1))) << f[7];
      } else {
        EXPECT_EQ(f[7], want[3]);
      }
      EXPECT_EQ(f[8], want[4]);
      EXPECT_EQ(f[9], want[5]);
    }
    seen += h.entries.size();
  }
  const auto verify = Cli("audit verify");
  EXPECT_EQ(verify.rc, 0) << verify.err;
  EXPECT_EQ(verify.out, "entries=" + std::to_string(seen) + "\nwhole=true\n");
  EXPECT_EQ(testkit::Lines(Cli("audit list --target sidexis").out).size(), 1u);
  EXPECT_EQ(testkit::Lines(Cli("audit list --patient 1003").out).size(), 1u);

  const auto csv = Cli("audit export --patient 1003");
  EXPECT_EQ(csv.rc, 0) << csv.err;
  EXPECT_NE(csv.out.find("time,workstation,user,patient,receiver,operation,kinds,outcome\r\n"), std::string::npos);
  EXPECT_NE(csv.out.find(",1003,byzz,Pat2byzz,identity,sent\r\n"), std::string::npos) << csv.out;
  const auto json = Cli("audit export --patient 1003 --format json");
  EXPECT_EQ(json.rc, 0) << json.err;
  EXPECT_NE(json.out.find("\"receiver\": \"byzz\""), std::string::npos) << json.out;
  EXPECT_EQ(json.out.find("1001"), std::string::npos) << "another patient's entries";
}

TEST_F(AuditJournalCli, AJournalThatCannotBeWrittenStopsTheHandOffAndVerifyNamesTheBrokenEntry) {
  ASSERT_EQ(Cli("call Pat2Kodak 1001").rc, 0);
  ASSERT_EQ(Cli("call Pat2Kodak 1002").rc, 0);
  Tamper("UPDATE auditjournal SET patient = '1003' WHERE seq = 2");
  auto verify = Cli("audit verify");
  EXPECT_EQ(verify.rc, 1);
  EXPECT_EQ(verify.out, "broken=2\n");
  EXPECT_NE(verify.err.find("entry 2 was changed"), std::string::npos) << verify.err;

  // The head names an entry the journal does not hold: nothing is appended,
  // so nothing may leave.
  Tamper("UPDATE auditjournalhead SET seq = 9");
  const auto r = Cli("call Pat2Sidexis 1001");
  EXPECT_EQ(r.out, "false\n");
  EXPECT_NE(r.err.find("nicht ausgeführt"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("audit journal cannot be written"), std::string::npos) << r.err;
  for (const char* file : {"C:\\Programme\\Sidexis\\Mailbox\\pm.dat", "C:\\Programme\\Sidexis\\Mailbox\\pm.dat.done"})
    EXPECT_FALSE(std::filesystem::exists(Native(file))) << "the patient went out: " << file;
  EXPECT_FALSE(std::filesystem::exists(Native("C:\\Programme\\Sidexis\\sidexis.log")));
  EXPECT_EQ(testkit::Lines(Cli("audit list").out).size(), 2u);
}

TEST_F(AuditJournalCli, UsageErrors) {
  for (const char* args : {"audit", "audit list --from 2025", "audit list --to 20250230", "audit list --from 20250302 --to 20250301",
                           "audit export", "audit export --patient 1001 --format xml", "audit verify now"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Cli(args).rc, 2);
  }
}

}  // namespace
