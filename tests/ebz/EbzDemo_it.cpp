// Plan applications of the demo practice through the CLI, each on a fresh
// `init --demo` root: every error code of FillAntrag and every message of
// AntragsEnde from one changed record (or the date and version that decide
// it), every kind in every logical version against the installed schemas
// with the demo's health-card data, history and status of the written plan.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "host/Paths.h"
#include "host/dbfiles/DBFiles.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZAdr.h"
#include "host/records/ZPersonal.h"
#include "host/records/ZPlan.h"
#include "host/records/ZPraxis.h"
#include "host/records/ZVDesc.h"
#include "moxfremd/EplanAntrag.h"
#include "support/Clock.h"
#include "testkit/CliRun.h"
#include "testkit/RecordingHost.h"
#include "testkit/TestRoot.h"
#include "testkit/TextLines.h"

namespace {

namespace fs = std::filesystem;

using CliRun = testkit::CliResult;  // err: one line per message box

using testkit::Fields;
using testkit::Lines;

// The value after "key=" on stdout, empty when none.
std::string Value(const std::string& out, const std::string& key) {
  for (const auto& line : Lines(out))
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return {};
}

class EbzDemo : public testkit::TestRoot {
 public:
  // Runs `change` on the demo root's database in this process.
  static void Change(const std::function<void()>& change) {
    ASSERT_TRUE(host::OpenPracticeDatabase().ok());
    change();
    host::ClosePracticeDatabase();
  }
  // The settings file of the root's telematics module.
  fs::path ModuleSettings() const { return Root() / "plugins" / "moxegk.ini"; }

 protected:
  void SetUp() override {
    TestRoot::SetUp();
    ASSERT_EQ(Cli("init --demo").rc, 0);
  }

  CliRun Cli(const std::string& args) { return testkit::RunCli(Root(), args); }

  // Stored documents below the demo's EBZ store and working files left in
  // the temporary folder.
  std::vector<std::string> Leftovers() {
    std::vector<std::string> out;
    if (fs::exists(Native("C:\\Mox\\Temp")))
      for (const auto& entry : fs::recursive_directory_iterator(Native("C:\\Mox\\Temp")))
        if (entry.path().filename().string().find("EEBZ") != std::string::npos) out.push_back(entry.path().string());
    EXPECT_TRUE(host::OpenPracticeDatabase().ok());
    std::function<void(const std::string&)> walk = [&](const std::string& folder) {
      auto list = host::dbfiles::List(folder);
      if (!list) return;
      for (const auto& e : *list)
        if (e.folder)
          walk(e.path);
        else if (e.path.find("EEBZ") != std::string::npos)
          out.push_back(e.path);
    };
    walk(GetMoxDataPath() + "EBZ\\");
    host::ClosePracticeDatabase();
    return out;
  }
};

// Rewrites one stored record after changing it.
template <class R, class F>
void Rewrite(R rec, F change) {
  ASSERT_EQ(rec.GetByK1(), kKtOk);
  change(rec);
  ASSERT_EQ(rec.Rewrite(), kKtOk);
}

template <class R, class F>
void Remove(F key) {
  R rec;
  rec.ClearAll();
  key(rec);
  ASSERT_EQ(rec.GetByK1(), kKtOk);
  ASSERT_EQ(rec.Delete(), kKtOk);
}

const char* const kNoInsurance =
    "HaltE|EBZ nicht möglich|Das Versichertenverhältnis kann nicht ermittelt werden.\\nBitte lesen Sie die eGK des "
    "Versicherten ein.";

struct RefusalCase {
  const char* name;
  std::function<void(EbzDemo&)> change;  // on the fresh demo root
  const char* now;
  const char* pat;                        // plan 1 of this demo patient
  const char* args;                       // after "ebz write PAT 1"
  int code;                               // "error=" on stdout; 0: none
  std::string box;                        // the one message line on stderr; a prefix when ending in "..."
};

class EbzDemoRefusal : public EbzDemo, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(EbzDemoRefusal, OneChangedRecordGivesItsCodeAndMessageAndStoresNothing) {
  const RefusalCase& c = GetParam();
  if (c.change) c.change(*this);
  const CliRun r = Cli(std::string("--now ") + c.now + " ebz write " + c.pat + " 1 " + c.args);
  EXPECT_EQ(r.rc, 1) << r.out << r.err;
  EXPECT_EQ(Value(r.out, "error"), c.code ? std::to_string(c.code) : "") << r.out;
  EXPECT_EQ(Value(r.out, "antrag"), "");
  const auto boxes = Lines(r.err);
  if (c.box.empty()) {
    EXPECT_TRUE(boxes.empty()) << r.err;
  } else if (c.box.size() > 3 && c.box.compare(c.box.size() - 3, 3, "...") == 0) {
    ASSERT_EQ(boxes.size(), 1u) << r.err;
    EXPECT_EQ(boxes[0].rfind(c.box.substr(0, c.box.size() - 3), 0), 0u) << boxes[0];
  } else {
    EXPECT_EQ(boxes, std::vector<std::string>{c.box});
  }
  // Nothing was filed and no status line written.
  EXPECT_EQ(Cli(std::string("ebz history ") + c.pat + " 1").out, "");
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

const RefusalCase kRefusals[] = {
    // FillAntrag
    {"owner_missing", [](EbzDemo&) { EbzDemo::Change([] { Remove<CZMandant>([](CZMandant& m) { m.m_MdId = "1"; }); }); },
     "20240301", "1001", "--kind ZER", 1, ""},
    {"owner_address_missing", [](EbzDemo&) { EbzDemo::Change([] { Remove<CZAdr>([](CZAdr& a) { a.m_AdrNr = "MD1"; }); }); },
     "20240301", "1001", "--kind ZER", 2, ""},
    {"practice_missing", [](EbzDemo&) { EbzDemo::Change([] { Remove<CZPraxis>([](CZPraxis& p) { p.m_PraxisId = "1"; }); }); },
     "20240301", "1001", "--kind ZER", 3, ""},
    {"no_kim_address",
     [](EbzDemo& t) { testkit::WriteFileBytes(t.ModuleSettings(), "[KIM]\r\nAdresse=\r\n"); },
     "20240301", "1001", "--kind ZER", 3, "HaltE|Achtung|KIM-Mailadresse nicht zu bestimmen."},
    {"unknown_kind", nullptr, "20240301", "1001", "--kind XYZ", 3, "HaltE|Schema-Fehler|Antragstyp unbekannt: XYZ"},
    {"insurance_missing",
     [](EbzDemo&) { EbzDemo::Change([] { Remove<CZVDesc>([](CZVDesc& v) { v.m_PatNr = "1001"; v.m_LfdNr = "1"; }); }); },
     "20240301", "1001", "--kind ZER", 4, kNoInsurance},
    {"demo_private_patient_1002", nullptr, "20240301", "1002", "--kind ZER", 4, kNoInsurance},
    {"demo_patient_1010_without_street", nullptr, "20240301", "1010", "--kind KBR", 99,
     "HaltE|EBZ nicht möglich|Bei der Adresse fehlt die Angabe der Strasse."},
    {"v160_after_20240630", nullptr, "20240701", "1001", "--kind ZER --version 160", 98,
     "HaltE|EBZ Version ungültig|Sie verwenden für das Versenden des Dokuments eine nicht mehr gültige EBZ-Version.\\n"
     "Bitte installieren Sie zunächst das aktuelle Mox/Mox Practice Suite Update\\nund nehmen danach den Versand "
     "erneut vor."},
    {"v170_after_20250331", nullptr, "20250401", "1001", "--kind ZER --version 1.7.0", 98,
     "HaltE|EBZ Version ungültig|Sie verwenden für das Versenden des Antragsdatensatzes eine nicht mehr gültige "
     "EBZ-Version (logische Version).\\nBitte installieren Sie zunächst das aktuelle Mox/Mox Practice Suite Update "
     "und nehmen danach den Versand erneut vor."},
    // AntragsEnde
    {"dentist_number_too_short",
     [](EbzDemo&) {
       EbzDemo::Change([] {
         CZLeb leb;
         leb.m_LebId = "1";
         leb.m_GueltigAb = "20150101";
         Rewrite(leb, [](CZLeb& l) { l.m_ZANr = "1234"; });
       });
     },
     "20240301", "1001", "--kind ZER", 0,
     "HaltE|EBZ Antragsdaten fehlerhaft|Achtung! Die Antragsdaten entsprechen nicht dem EBZ Regelwerk, der Antrag "
     "kann nicht versendet werden.\\n\\nTechnische Fehlerbeschreibung:\\n..."},
    {"file_where_the_store_folder_is",
     [](EbzDemo&) { EbzDemo::Change([] { ASSERT_TRUE(SaveTextFileDB(GetMoxDataPath() + "EBZ\\1001\\ZE", "x")); }); },
     "20240301", "1001", "--kind ZER", 0,
     "HaltE|Antrag speichern|Die EBZ Antragsdatei konnte nicht in der Datenbank gespeichert werden"},
    {"blank_change_indicator_at_200", nullptr, "20250101", "1001", "--kind ZER --change ' '", 0,
     "HaltE|Konfig|Parameter KasBehWechsel darf nicht leer sein!"},
};

INSTANTIATE_TEST_SUITE_P(Demo, EbzDemoRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// A demo plan for each kind: the file lands in the store of its patient and
// code ("UP" under "PA"), the number carries patient, plan and kind.
TEST_F(EbzDemo, EveryKindInEveryVersionIsWrittenAndFiled) {
  const CliRun plans = Cli("plans");
  ASSERT_EQ(plans.rc, 0) << plans.err;
  std::vector<std::string> firstPlans;  // plan 1 of a patient: no application yet
  for (const auto& line : Lines(plans.out))
    if (Fields(line).at(1) == "1") firstPlans.push_back(line);
  ASSERT_EQ(firstPlans.size(), 10u) << plans.out;
  EXPECT_EQ(firstPlans[0], "1001\t1\t2");
  const auto ofOne = Lines(Cli("plans 1004").out);
  ASSERT_FALSE(ofOne.empty());
  EXPECT_EQ(ofOne[0], "1004\t1\t4");
  for (const auto& line : ofOne) EXPECT_EQ(line.rfind("1004\t", 0), 0u) << line;

  struct Kind {
    const char* kind;
    const char* pat;
    const char* store;  // code of the store folder
  };
  const Kind kinds[] = {{"ZER", "1001", "ZE"}, {"KFO", "1007", "KF"}, {"KBR", "1021", "KB"}, {"KGL", "1015", "KG"},
                        {"PAR", "1004", "PA"}, {"PMB", "1004", "PM"}, {"UPT", "1026", "PA"}, {"MIT", "1001", "MI"}};
  // 20240301: every logical version is still accepted.
  for (const char* version : {"120", "130", "140", "150", "160", "170", "200", "210"})
    for (const Kind& k : kinds) {
      SCOPED_TRACE(std::string(k.kind) + " " + version);
      const CliRun r = Cli(std::string("--now 20240301101500 ebz write ") + k.pat + " 1 --kind " + k.kind + " --version " +
                           version + " --signer Z01");
      ASSERT_EQ(r.rc, 0) << r.out << r.err;
      EXPECT_EQ(r.err, "");
      const std::string antrag = Value(r.out, "antrag");
      ASSERT_EQ(antrag.size(), 30u) << r.out;
      EXPECT_EQ(antrag.substr(9, 4), "2403");
      EXPECT_EQ(antrag.substr(13, 2), std::string(k.kind).substr(0, 2));
      EXPECT_EQ(antrag.substr(15, 13), std::string("000000") + k.pat + "001");
      EXPECT_EQ(antrag.substr(28), std::string(k.kind) == "MIT" ? "61" : "01");
      EXPECT_EQ(Value(r.out, "file"),
                std::string("C:\\Mox\\Data\\EBZ\\") + k.pat + "\\" + k.store + "\\EEBZ0_" + antrag + ".xml");
    }
}

// The demo practice's year holds a plan for each state of an application's
// life, its status on the plan and its history agreeing.
TEST_F(EbzDemo, TheDemoHoldsAPlanInEveryStateOfItsApplication) {
  std::set<std::string> planStates;
  std::set<int> applicationStates;
  Change([&] {
    CZPlan plan;
    plan.SetKey(1);
    plan.SetForwardOnly(true);
    for (int st = plan.GetAll(); st == kKtOk; st = plan.Next()) {
      if (plan.m_AntragsNummer.empty()) continue;
      SCOPED_TRACE(plan.m_PatNr + " " + plan.m_AntragsNummer);
      EXPECT_TRUE(CEplanAntrag::HasEBZPlan(plan.m_PatNr, plan.m_LfdPlan));
      planStates.insert(plan.m_EBZStatus);
      std::string text;
      applicationStates.insert(CEplanAntrag::GetAntragsStatus(plan.m_PatNr, plan.m_LfdPlan, plan.m_AntragsNummer, text));
    }
  });
  EXPECT_EQ(planStates, (std::set<std::string>{"", "b", "c", "d", "l", "e"}));
  // not sent, rejected, sent without answer, error message, approved (or sent by post)
  EXPECT_EQ(applicationStates, (std::set<int>{-1, -2, -4, -5, 1}));
}

// History and status of a demo plan, with the plan's numbers given with or
// without blanks; an application not yet sent is rewritten under its number
// and keeps one status line.
TEST_F(EbzDemo, HistoryAndStatusOfAWrittenPlan) {
  const CliRun zer = Cli("--now 20240301101500 ebz write 1001 1 --kind ZER --signer Z01 --change 1");
  ASSERT_EQ(zer.rc, 0) << zer.err;
  const std::string antrag = Value(zer.out, "antrag");
  const CliRun mit = Cli("--now 20240302 ebz write 1001 1 --kind MIT");
  ASSERT_EQ(mit.rc, 0) << mit.err;
  const std::string mitteilung = Value(mit.out, "antrag");

  const CliRun history = Cli("ebz history 1001 1");
  ASSERT_EQ(history.rc, 0) << history.err;
  const auto lines = Lines(history.out);
  ASSERT_EQ(lines.size(), 2u) << history.out;
  using V = std::vector<std::string>;
  //                 number  date        sign sent doc  IK           pid    seq    kind recv ref  ans  stoer spare change
  EXPECT_EQ(Fields(lines[0]), (V{antrag, "20240301", "", "", "", "108310400", "Z01", "  1", "1", "", "", "", "", "", "1"}));
  EXPECT_EQ(Fields(lines[1]), (V{mitteilung, "20240302", "", "", "", "108310400", "", "  2", "2", "", "", "", "", "", "0"}));
  EXPECT_EQ(Cli("ebz history '      1001' '  1'").out, history.out);

  EXPECT_EQ(Cli("ebz status 1001 1 " + antrag).out, "-1\tnicht übermittelt\n");
  EXPECT_EQ(Cli("ebz status 1001 1 000").out, "-3\tkein Antrag\n");

  // Rewritten the same month: same number, its old line replaced.
  const CliRun again = Cli("--now 20240315 ebz write 1001 1 --kind ZER --signer Z02");
  ASSERT_EQ(again.rc, 0) << again.err;
  EXPECT_EQ(Value(again.out, "antrag"), antrag);
  const auto after = Lines(Cli("ebz history 1001 1").out);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(Fields(after[0])[0], mitteilung);
  EXPECT_EQ(Fields(after[1])[0], antrag);
  EXPECT_EQ(Fields(after[1])[6], "Z02");
  EXPECT_EQ(Fields(after[1])[7], "  3");

  // A refused rewrite leaves the history as it was.
  testkit::WriteFileBytes(ModuleSettings(), "[KIM]\r\nAdresse=\r\n");
  EXPECT_EQ(Cli("--now 20240316 ebz write 1001 1 --kind ZER").rc, 1);
  EXPECT_EQ(Lines(Cli("ebz history 1001 1").out), after);
}

TEST_F(EbzDemo, VersionOnEverySwitchDay) {
  const std::pair<const char*, const char*> days[] = {
      {"20220331", "120"}, {"20220401", "130"}, {"20220701", "140"}, {"20230401", "150"}, {"20231001", "160"},
      {"20240401", "170"}, {"20241231", "170"}, {"20250101", "200"}, {"20260331", "200"}, {"20260401", "210"}};
  for (const auto& [day, version] : days) EXPECT_EQ(Cli(std::string("--now ") + day + " ebz version").out, std::string(version) + "\n") << day;
}

// The date rules that accept: "160" on its last day, "170" with a warning
// from 20250301 and without one on 20250331.
TEST_F(EbzDemo, VersionsAcceptedOnTheirBoundaryDays) {
  struct Case {
    const char* day;
    const char* version;
    const char* box;
  };
  const Case cases[] = {
      {"20240630", "160", ""},
      {"20250301", "170",
       "HaltI|EBZ Version läuft demnächst ab|Sie verwenden für das Versenden des Antragsdatensatzes nicht die aktuell "
       "gültige EBZ-Version (logische Version).\\nBitte installieren Sie zeitnah das aktuelle Mox/Mox Practice Suite "
       "Update.\\nMit dieser Mox/Mox Practice Suite Version ist das Versenden von EBZ-Anträgen nur noch bis zum "
       "Quartalsende möglich!\n"},
      {"20250331", "170", ""},
  };
  for (const Case& c : cases) {
    const CliRun r = Cli(std::string("--now ") + c.day + " ebz write 1001 1 --kind ZER --version " + c.version);
    EXPECT_EQ(r.rc, 0) << c.day << r.err;
    EXPECT_EQ(r.err, c.box) << c.day;
    EXPECT_EQ(Value(r.out, "antrag").substr(9, 4), std::string(c.day).substr(2, 4)) << c.day;
  }
}

// The one message of AntragsEnde the CLI never reaches (it always has a
// number): a working file named without one, on the demo practice.
TEST_F(EbzDemo, EmptyApplicationNumberIsRefused) {
  ASSERT_TRUE(support::SetFixedNow("20240301"));
  testkit::RecordingHost host;
  ASSERT_TRUE(host::OpenPracticeDatabase().ok());
  CEplanAntrag rec;
  ASSERT_EQ(rec.FillAntrag("1001", "1", "", "ZER", "170"), 0) << testing::PrintToString(host.Lines());
  EXPECT_FALSE(rec.AntragsEnde(GetMoxTempPath() + "EEBZ0_.xml", "", "0"));
  EXPECT_FALSE(CEplanAntrag::HasEBZPlan("1001", "1"));
  host::ClosePracticeDatabase();
  EXPECT_EQ(host.Lines(), std::vector<std::string>{"HaltE|Panik|Antragsnummer ist leer!"});
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

}  // namespace
