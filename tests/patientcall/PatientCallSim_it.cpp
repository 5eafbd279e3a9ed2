// The call and configuration dialogs against the simulated player (mox-meditec
// as a real process on loopback).
#include <gtest/gtest.h>

#include "compat/PathMap.h"
#include "host/Paths.h"
#include "host/Trace.h"
#include "host/dialog/DialogDriver.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZAdr.h"
#include "host/records/ZPat.h"
#include "moxfremd/PatientCall.h"
#include "patientcall/MeditecPlayerList.h"
#include "patientcall/diaPatientenrufMeditecPlayer.h"
#include "support/CodePage.h"
#include "testkit/CliRun.h"
#include "testkit/LoopbackSim.h"
#include "testkit/PracticeDb.h"
#include "testkit/RecordingHost.h"

using namespace support::literals;
using patientcall::SMeditecPlayer;

namespace {

const std::string kFailed = "HaltE|Fehler|Die Nachricht konnte nicht zugestellt werden.";

class PatientCallSim : public testkit::PracticeDbRoot {
 protected:
  void SetUp() override {
    PracticeDbRoot::SetUp();
    Configure("normal");
    m_sim = std::make_unique<testkit::LoopbackSim>(testkit::PluginPath("mox-meditec"),
                                                   std::vector<std::string>{"--config", Config().string()},
                                                   Root() / "meditec");
    ASSERT_NE(m_sim->Port(), 0);
    Players({{"Wartezimmer", "127.0.0.1:" + std::to_string(m_sim->Port()), "geheim-1"}});
  }
  std::filesystem::path Config() const { return Root() / "meditec.ini"; }
  void Configure(const std::string& answer, int delayMs = 0, const std::string& key = "geheim-1") {
    testkit::WriteFileBytes(Config(), "[Player]\r\nKey=" + key + "\r\nAnswer=" + answer +
                                          "\r\nDelayMs=" + std::to_string(delayMs) + "\r\n");
  }
  void Players(const std::vector<SMeditecPlayer>& players) {
    ASSERT_TRUE(patientcall::WritePlayerList("WZ", players).ok());
  }
  std::string Shown() const { return testkit::ReadFileBytes(m_sim->LogFile()); }
  // Runs the call dialog: the button, then (if it stayed open) a cancel.
  bool Call(const std::string& patNr, std::shared_ptr<host::CScriptedDialogDriver> driver = nullptr) {
    if (!driver) {
      driver = std::make_shared<host::CScriptedDialogDriver>();
      driver->Press("KTBITBTN_WEITER").Press("OnExit");
    }
    host::CurrentHost().dialogs = driver;
    const bool called = MoxRufePatientMeditecPlayer("WZ", patNr.c_str(), "Zimmer 2", nullptr);
    EXPECT_TRUE(driver->Errors().empty());
    return called;
  }

  testkit::RecordingHost m_host;
  std::unique_ptr<testkit::LoopbackSim> m_sim;
};

TEST_F(PatientCallSim, ThePlayerShowsThePatientsNameAndThePlace) {
  CZAdr adr;
  adr.m_AdrNr = "A1";
  adr.m_Name = "Müller"_ansi;
  adr.m_Vorname = "Anna";
  adr.m_NamensVorsatz = "von";
  ASSERT_EQ(adr.Write(), kKtOk);
  CZPat pat;
  pat.m_PatNr = "1001";
  pat.m_AdrNr = "A1";
  ASSERT_EQ(pat.Write(), kKtOk);
  EXPECT_TRUE(Call("1001"));
  EXPECT_TRUE(Call("1002"));
  EXPECT_TRUE(m_host.Lines().empty());
  EXPECT_EQ(m_host.Boxes().ProgressState().caption, "Patient rufen");
  EXPECT_FALSE(m_host.Boxes().ProgressState().open);
  const std::string shown = Shown();
  EXPECT_NE(shown.find("shown: von Anna Müller bitte zur Behandlung kommen: Zimmer 2\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("shown: Patient1002 bitte zur Behandlung kommen: Zimmer 2\n"), std::string::npos) << shown;
}

TEST_F(PatientCallSim, TheKeyNeverReachesTheTrace) {
  // A key that looks like no secret, so that the trace's masking of named
  // secrets does not hide it where it is written plainly.
  const std::string key = "Zx7Q4411";
  Configure("normal", 0, key);
  Players({{"Wartezimmer", "127.0.0.1:" + std::to_string(m_sim->Port()), key}, {"Aus", "127.0.0.1:1", key}});
  SetKtTraceLevel(3);
  EXPECT_TRUE(Call(""));
  auto driver = std::make_shared<host::CScriptedDialogDriver>();
  driver->Select("KTLCOMBO_PLAYER", 1).Press("KTBITBTN_WEITER").Press("OnExit");
  EXPECT_FALSE(Call("", driver));
  SetKtTraceLevel(-1);
  const std::string trace = testkit::ReadFileBytes(compat::MapPath(GetMoxLogPath() + "moxfremd.log"));
  EXPECT_NE(trace.find("CMeditecConnect::GetProxyResponse() - GetLastError: "), std::string::npos)
      << "the failed call is traced, so this is the trace a key would show in:\n"
      << trace;
  EXPECT_EQ(trace.find(key), std::string::npos) << trace;
}

TEST_F(PatientCallSim, TheEditedTextGoesOutAndAConfirmingDriverSendsToo) {
  auto driver = std::make_shared<host::CScriptedDialogDriver>();
  driver->Set("KTLTEXT_TEXT", "Bitte in Zimmer 3 & warten");
  EXPECT_TRUE(Call("", driver));  // the used-up script confirms: OnSave sends
  EXPECT_NE(Shown().find("shown: Bitte in Zimmer 3 & warten\n"), std::string::npos) << Shown();
}

TEST_F(PatientCallSim, EveryFailureGivesTheSameErrorAndChangesNothingStored) {
  const auto before = patientcall::ReadPlayerList("WZ", false);
  const struct {
    const char* answer;
    const char* why;
  } cases[] = {{"garbage", "not JSON"}, {"string", "\"true\" as a string"}, {"missing", "no success member"},
               {"silent", "never answers (time-out)"}, {"slow", "answers after the time-out"}};
  for (const auto& c : cases) {
    Configure(c.answer, 3000);
    auto driver = std::make_shared<host::CScriptedDialogDriver>();
    driver->Call([](CWPFMoxDialog& d) { static_cast<CDiaPatientenrufMeditecPlayer&>(d).Connect().SetTimeout(std::chrono::milliseconds(400)); })
        .Press("KTBITBTN_WEITER")
        .Press("OnExit");
    EXPECT_FALSE(Call("", driver)) << c.why;
    EXPECT_EQ(m_host.Lines(), std::vector<std::string>{kFailed}) << c.why;
    m_host.Boxes().Clear();
  }
  Configure("normal");
  Players({{"Wartezimmer", "127.0.0.1:" + std::to_string(m_sim->Port()), "falsch"}});
  EXPECT_FALSE(Call(""));
  EXPECT_EQ(m_host.Lines(), std::vector<std::string>{kFailed}) << "wrong key";
  m_host.Boxes().Clear();
  Players(before);
  m_sim.reset();  // nobody listens on the port any more
  EXPECT_FALSE(Call(""));
  EXPECT_EQ(m_host.Lines(), std::vector<std::string>{kFailed}) << "unreachable";
  EXPECT_EQ(patientcall::ReadPlayerList("WZ", false).size(), before.size());
  EXPECT_EQ(patientcall::ReadPlayerList("WZ", false)[0].key, before[0].key);
}

TEST_F(PatientCallSim, WithoutPlayersNothingIsSelectedAndTheButtonOnlyHints) {
  Players({{"Halb", "", "k"}});  // incomplete: not offered for a call
  auto driver = std::make_shared<host::CScriptedDialogDriver>();
  int selected = 0;
  driver->Call([&](CWPFMoxDialog& d) { selected = static_cast<CDiaPatientenrufMeditecPlayer&>(d).Players().GetCurSel(); })
      .Press("KTBITBTN_WEITER")
      .Press("OnExit");
  EXPECT_FALSE(Call("1001", driver));
  EXPECT_EQ(selected, -1);
  EXPECT_EQ(m_host.Lines(), std::vector<std::string>{
                                "HaltI|Hinweis|Bitte wählen Sie einen Meditec-Player aus, um die Nachricht abzusenden."_ansi});
  EXPECT_EQ(Shown().find("shown:"), std::string::npos);
}

TEST_F(PatientCallSim, TheSecondPlayerCanBeChosen) {
  Players({{"Flur", "127.0.0.1:1", "x"}, {"Wartezimmer", "127.0.0.1:" + std::to_string(m_sim->Port()), "geheim-1"}});
  auto driver = std::make_shared<host::CScriptedDialogDriver>();
  driver->Select("KTLCOMBO_PLAYER", 1).Press("KTBITBTN_WEITER");
  EXPECT_TRUE(Call("", driver));
  EXPECT_TRUE(m_host.Lines().empty());
}

TEST_F(PatientCallSim, TheCliListsChangesAndCalls) {
  const std::string port = std::to_string(m_sim->Port());
  EXPECT_EQ(testkit::RunCli(Root(), "patientcall set WZ 1 Flur 'flur:80' k2").rc, 0);
  EXPECT_EQ(testkit::RunCli(Root(), "patientcall set WZ 5 Gap x y").rc, 1) << "no gaps";
  EXPECT_EQ(testkit::RunCli(Root(), "patientcall players WZ").out,
            "0\tWartezimmer\t127.0.0.1:" + port + "\tgeheim-1\n1\tFlur\tflur:80\tk2\n");
  auto sent = testkit::RunCli(Root(), "patientcall send WZ 0 'Frau Schäfer bitte'");
  EXPECT_EQ(sent.out, "true\n") << sent.err;
  EXPECT_NE(Shown().find("shown: Frau Schäfer bitte\n"), std::string::npos) << Shown();
  EXPECT_EQ(testkit::RunCli(Root(), "patientcall delete WZ 0").rc, 0);
  EXPECT_EQ(testkit::RunCli(Root(), "patientcall players WZ").out, "0\tFlur\tflur:80\tk2\n");
  ASSERT_TRUE(patientcall::WritePlayerList("WZ", {{"Aus", "127.0.0.1:1", "k"}}).ok());
  auto failed = testkit::RunCli(Root(), "patientcall send WZ 0 Hallo");
  EXPECT_EQ(failed.out, "false\n");
  EXPECT_EQ(failed.err, kFailed + "\n");
  EXPECT_EQ(testkit::RunCli(Root(), "patientcall send WZ 1000 x").rc, 2);
}

}  // namespace
