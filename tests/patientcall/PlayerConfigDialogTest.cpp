// The configuration dialog of the player list, driven by scripts.
#include <gtest/gtest.h>

#include "host/dialog/DialogDriver.h"
#include "moxfremd/PatientCall.h"
#include "patientcall/MeditecPlayerList.h"
#include "support/CodePage.h"
#include "testkit/PracticeDb.h"
#include "testkit/RecordingHost.h"

using namespace support::literals;
using host::BoxAnswer;
using patientcall::SMeditecPlayer;

namespace {

// Each expected line is kind|title|text, built with the _ansi literal so it compares byte for byte
// with the recorded lines; this one is recorded on every save attempt while some row is
// incomplete.
const std::string kIncomplete =
    "SollIch|Hinweis|Nicht alle Playerdaten sind vollständig. Wollen Sie dennoch speichern und die fehlenden Daten "
    "später nachtragen?"_ansi;
const std::string kSaveChanges = "SollIch|Änderungen speichern?|Sollen die Änderungen gespeichert werden?"_ansi;
// Expected when the stored list no longer matches what the dialog loaded; the test below expects
// the save to be refused because of it.
const std::string kChangedElsewhere =
    "HaltE|Fehler|Die Playerliste wurde inzwischen an anderer Stelle geändert. Bitte schließen Sie den Dialog und "
    "öffnen Sie ihn erneut."_ansi;

class PlayerConfigDialogTest : public testkit::PracticeDbRoot {
 protected:
  // Every test starts from two complete rows, A and B, in scope WZ, so grid rows 0 and 1 exist and
  // row 2 is the first new one.
  void SetUp() override {
    PracticeDbRoot::SetUp();
    ASSERT_TRUE(patientcall::WritePlayerList("WZ", {{"A", "a.local", "ka"}, {"B", "b.local", "kb"}}).ok());
  }
  // Installs the script as the host's dialog driver, opens the configuration for scope WZ and
  // returns whether it reported a save; a script error, such as a cell outside the grid, fails the
  // test here with the first error text.
  bool Run(host::CScriptedDialogDriver& script) {
    auto driver = std::make_shared<host::CScriptedDialogDriver>(std::move(script));
    host::CurrentHost().dialogs = driver;
    const bool saved = MoxShowMeditecPlayerConfig("WZ", nullptr);
    EXPECT_TRUE(driver->Errors().empty()) << (driver->Errors().empty() ? "" : driver->Errors()[0]);
    return saved;
  }
  // Reads with the flag false so incomplete rows are listed too, each as name|location|key.
  static std::vector<std::string> Stored() {
    std::vector<std::string> rows;
    for (const auto& p : patientcall::ReadPlayerList("WZ", false)) rows.push_back(p.name + "|" + p.location + "|" + p.key);
    return rows;
  }

  // Records the boxes shown and hands out the queued answers to them in order.
  testkit::RecordingHost m_host;
};

TEST_F(PlayerConfigDialogTest, ANewRowIsStoredOnSave) {
  host::CScriptedDialogDriver script;
  // OnNew appends row 2, which is then filled column by column: name, location, key.
  script.Press("OnNew").Cell("GRID_PLAYERS", 2, 0, "Flur").Cell("GRID_PLAYERS", 2, 1, "flur.local:8080")
      .Cell("GRID_PLAYERS", 2, 2, "kf").Press("OnSaveAndExit");
  EXPECT_TRUE(Run(script));
  EXPECT_EQ(Stored(), (std::vector<std::string>{"A|a.local|ka", "B|b.local|kb", "Flur|flur.local:8080|kf"}));
  // A complete list saves without any question.
  EXPECT_TRUE(m_host.Lines().empty());
}

TEST_F(PlayerConfigDialogTest, IncompleteRowsAreStoredOnlyAfterYes) {
  host::CScriptedDialogDriver script;
  // Blanking B's key makes row 1 incomplete; the first save is answered No and leaves the dialog
  // open, and the second is answered Yes and stores the row with an empty key.
  script.Cell("GRID_PLAYERS", 1, 2, "").Press("OnSaveAndExit").Press("OnSaveAndExit");
  m_host.Boxes().Answer({BoxAnswer::No, BoxAnswer::Yes});
  EXPECT_TRUE(Run(script));
  EXPECT_EQ(m_host.Lines(), (std::vector<std::string>{kIncomplete, kIncomplete}));
  EXPECT_EQ(Stored(), (std::vector<std::string>{"A|a.local|ka", "B|b.local|"}));
}

TEST_F(PlayerConfigDialogTest, DeleteAndCloseAskBeforeAnythingIsStored) {
  {
    host::CScriptedDialogDriver script;
    script.Select("GRID_PLAYERS", 0).Press("OnDelete").Press("OnDelete").Press("OnExit");
    // The first delete is declined and the second accepted; closing then asks whether to save, and
    // No discards the deletion, so Run reports false.
    m_host.Boxes().Answer({BoxAnswer::No, BoxAnswer::Yes, BoxAnswer::No});
    EXPECT_FALSE(Run(script));
    EXPECT_EQ(m_host.Lines(), (std::vector<std::string>{"SollIch|Player löschen?|Soll der Eintrag gelöscht werden?"_ansi,
                                                        "SollIch|Player löschen?|Soll der Eintrag gelöscht werden?"_ansi,
                                                        kSaveChanges}));
    EXPECT_EQ(Stored().size(), 2u) << "closed without saving";
  }
  // Drops the answers and lines of the first block before the second run.
  m_host.Boxes().Clear();
  host::CScriptedDialogDriver script;
  script.Select("GRID_PLAYERS", 0).Press("OnDelete").Press("OnExit");
  // Yes to the delete and Yes to saving on exit leave only B.
  m_host.Boxes().Answer({BoxAnswer::Yes, BoxAnswer::Yes});
  EXPECT_TRUE(Run(script));
  EXPECT_EQ(Stored(), (std::vector<std::string>{"B|b.local|kb"}));
}

TEST_F(PlayerConfigDialogTest, AListChangedElsewhereWhileTheDialogIsOpenIsNotOverwritten) {
  host::CScriptedDialogDriver script;
  // The Call step appends player C while the dialog is open; the edited save must then be refused
  // rather than write over C.
  script.Call([](CWPFMoxDialog&) { ASSERT_TRUE(patientcall::SetPlayer("WZ", 2, {"C", "c.local", "kc"}).ok()); })
      .Cell("GRID_PLAYERS", 0, 0, "A2")
      .Press("OnSaveAndExit")
      .Press("OnExit");
  // Only the save question on exit takes an answer, and No closes without storing A2.
  m_host.Boxes().Answer({BoxAnswer::No});
  EXPECT_FALSE(Run(script));
  EXPECT_EQ(m_host.Lines(), (std::vector<std::string>{kChangedElsewhere, kSaveChanges}));
  EXPECT_EQ(Stored(), (std::vector<std::string>{"A|a.local|ka", "B|b.local|kb", "C|c.local|kc"}));
}

TEST_F(PlayerConfigDialogTest, AGridCellOutsideTheTableIsAScriptError) {
  // Both lines parse, because row 5 is well formed; only running against the two-row grid shows it
  // does not exist. A row that is not a number already fails at parse time.
  auto parsed = host::ParseDialogScript("cell GRID_PLAYERS 0 1 neu.local\ncell GRID_PLAYERS 5 0 x\n");
  ASSERT_TRUE(parsed.ok());
  ASSERT_EQ(parsed->size(), 2u);
  EXPECT_EQ((*parsed)[0].text, "neu.local");
  EXPECT_EQ((*parsed)[0].column, 1);
  EXPECT_FALSE(host::ParseDialogScript("cell GRID_PLAYERS x 0 t\n").ok());
  auto driver = std::make_shared<host::CScriptedDialogDriver>(std::move(*parsed));
  host::CurrentHost().dialogs = driver;
  // The first cell step applies and the second fails, so the driver records exactly one error and
  // the run reports no save.
  EXPECT_FALSE(MoxShowMeditecPlayerConfig("WZ", nullptr));
  ASSERT_EQ(driver->Errors().size(), 1u);
  EXPECT_NE(driver->Errors()[0].find("has no row 5"), std::string::npos) << driver->Errors()[0];
  EXPECT_EQ(Stored(), (std::vector<std::string>{"A|a.local|ka", "B|b.local|kb"}));
}

}  // namespace
