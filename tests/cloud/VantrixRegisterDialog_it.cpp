// The update-service registration dialog against the simulated connect
// manager, driven by scripts.
#include <gtest/gtest.h>

#include "host/Paths.h"
#include "host/dialog/DialogDriver.h"
#include "host/dialog/WPFMoxDialog.h"
#include "host/quilon/DataRelay.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPraxis.h"
#include "moxfremd/KeltoConnect.h"
#include "platform/QuilonSimFixture.h"
#include "support/CodePage.h"
#include "testkit/RecordingHost.h"

using namespace support::literals;
using host::BoxAnswer;

namespace {

// The expected lines are recorded message boxes, each written as kind, title and text joined by
// "|". kWait opens every run.
const std::string kNoConsent =
    "HaltE|Fehler|Bitte stimmen Sie der Datenschutzerklärung zu und akzeptieren Sie die Nutzungsvereinbarungen."_ansi;
const std::string kNoNumber = "HaltE|Fehler|Bitte geben Sie Ihre 8-stellige Kundennummer an.";
const std::string kManual =
    "SollIch|Kelto VANTRIX|Sie haben die automatische Suche und Download nicht aktiviert.\nDas bedeutet, dass Sie "
    "Updates manuell anstoßen müssen.\n\nTrotzdem registrieren?"_ansi;
const std::string kWait = "KeinHalt|Kelto VANTRIX|Starte die Kelto VANTRIX Registrierung...";
const std::string kDone = "HaltI|Kelto VANTRIX|Kelto VANTRIX wurde erfolgreich registriert.";

class VantrixRegisterDialogTest : public quilontest::QuilonSimTest {
 protected:
  // Customer number 12345678 is stored before each test, so the dialog has a number to show, and a
  // cancelled or failed run can be seen to keep it.
  void SetUp() override {
    QuilonSimTest::SetUp();
    CZMoxSystem sys(dbDatabase);
    sys.ClearAll();
    sys.m_SystemId = CZMoxSystem::kSystemId;
    sys.m_KundenNr = "12345678";
    ASSERT_EQ(sys.Write(), kKtOk);
  }
  // This installs the scripted driver as the host's dialog handler and runs the registration. It
  // returns the result, which is 1 when registered, 2 on exit and 3 when the update service is
  // unavailable, and it fails the test on any script error.
  int Run(host::CScriptedDialogDriver script) {
    auto driver = std::make_shared<host::CScriptedDialogDriver>(std::move(script));
    host::CurrentHost().dialogs = driver;
    int result = MoxCallVantrixRegister(nullptr);
    EXPECT_TRUE(driver->Errors().empty()) << (driver->Errors().empty() ? "" : driver->Errors()[0]);
    return result;
  }
  // The number is read back through the read-only database connection.
  std::string StoredNumber() {
    CZMoxSystem sys(dbDatabaseRO);
    sys.ClearAll();
    sys.m_SystemId = CZMoxSystem::kSystemId;
    EXPECT_EQ(sys.GetByK1(), kKtOk);
    return sys.m_KundenNr;
  }
  testkit::RecordingHost m_host;
};

// Both paths return 3 and show kWait followed by an error box. A plugin-state ERROR shows its
// errorMessage; with no simulator, the box shows MoxDPError(kMoxDPNotRunning).
TEST_F(VantrixRegisterDialogTest, AnUnreachableUpdateServiceEndsWithThree) {
  Faults(R"({"Vantrix.getPluginState": {"pairs": [["state", "ERROR"], ["errorMessage", "Modul defekt"]]}})");
  EXPECT_EQ(Run(host::CScriptedDialogDriver(std::vector<host::DialogAction>{})), 3);
  EXPECT_EQ(m_host.Lines(), (std::vector<std::string>{kWait, "HaltE|Fehler|Modul defekt"}));

  m_sim.reset();  // no connect manager at all
  // The recorded boxes are cleared, so the second run's lines are compared on their own.
  m_host.Boxes().Clear();
  EXPECT_EQ(Run(host::CScriptedDialogDriver(std::vector<host::DialogAction>{})), 3);
  EXPECT_EQ(m_host.Lines(), (std::vector<std::string>{kWait, "HaltE|Fehler|" + MoxDPError(kMoxDPNotRunning)}));
  // The failed runs leave the stored number unchanged.
  EXPECT_EQ(StoredNumber(), "12345678");
}

// Each check keeps the dialog open with its message; a failing configuration
// too; the last press registers and stores.
TEST_F(VantrixRegisterDialogTest, SavingChecksEachStepAndStoresTheCustomerNumber) {
  // Each Press is one save attempt, and only the last one passes every check. The kManual question
  // comes up on the last three presses.
  host::CScriptedDialogDriver script;
  script.Press("OnSaveAndExit")  // no consent
      .Check("KTLCHECKDSAGB")
      .Call([](CWPFMoxDialog& d) {
        auto* number = dynamic_cast<CWPFTextBox*>(d.FindControl("KTLEDIT_SAPID"));
        auto* automatic = dynamic_cast<CWPFCheckBox*>(d.FindControl("KTLCHECKAUTO"));
        ASSERT_TRUE(number && automatic);
        EXPECT_EQ(number->GetWindowText(), "12345678") << "the stored number is shown";
        EXPECT_TRUE(number->IsWindowEnabled() && automatic->IsWindowEnabled() && automatic->GetCheck());
      })
      .Set("KTLEDIT_SAPID", "")
      .Press("OnSaveAndExit")  // no number
      .Set("KTLEDIT_SAPID", "4711")
      .Uncheck("KTLCHECKAUTO")
      .Press("OnSaveAndExit")  // manual updates? no
      .Call([this](CWPFMoxDialog&) { Faults(R"({"Vantrix.configure": {"keys": [["errorMessage", "Konfiguration abgelehnt"]]}})"); })
      .Press("OnSaveAndExit")  // manual updates? yes, but configure fails
      .Call([this](CWPFMoxDialog&) { Faults("{}"); })
      .Press("OnSaveAndExit");  // yes: registered
  // The three answers go to the three kManual questions in order: No keeps the dialog open, the
  // first Yes reaches the failing configure, and the second Yes registers.
  m_host.Boxes().Answer({BoxAnswer::No, BoxAnswer::Yes, BoxAnswer::Yes});
  EXPECT_EQ(Run(std::move(script)), 1);
  EXPECT_EQ(m_host.Lines(), (std::vector<std::string>{kWait, kNoConsent, kNoNumber, kManual, kManual,
                                                      "HaltE|Fehler|Konfiguration abgelehnt", kManual, kDone}));
  // The number is written to the system record and to dbKundenNr. The customer id is CU followed
  // by the number padded to ten digits: 4711 gives CU0000004711.
  EXPECT_EQ(StoredNumber(), "4711");
  EXPECT_EQ(dbKundenNr, "4711");
  EXPECT_EQ(CKeltoConnect::VantrixGetCustomerId(), "CU0000004711");
  auto log = Commands();
  ASSERT_GE(log.size(), 3u);
  // The last configure is the successful one; with automatic updates unchecked, both flags are
  // sent as "false".
  EXPECT_EQ(log[log.size() - 3].command, "Vantrix.register");
  EXPECT_EQ(log[log.size() - 2].params, nlohmann::json::parse(R"([["autoupdatesearch","false"],["autoDownload","false"]])"));
  EXPECT_EQ(log.back().command, "Vantrix.setSoftware");
}

// The two document buttons open their PDFs from GetMoxDokuPath through the shell. OnExit returns
// 2, keeps the stored number and sets no customer id.
TEST_F(VantrixRegisterDialogTest, TheDocumentsOpenWithTheAssociatedProgramAndCancelStoresNothing) {
  host::CScriptedDialogDriver script;
  script.Press("KTLSPDBTNDS").Press("KTLSPDBTNAGB").Press("OnExit");
  EXPECT_EQ(Run(std::move(script)), 2);
  ASSERT_EQ(m_shell->calls.size(), 2u);
  EXPECT_EQ(m_shell->calls[0].file, GetMoxDokuPath() + "VantrixDatenschutzerklärung.pdf"_ansi);
  EXPECT_EQ(m_shell->calls[1].file, GetMoxDokuPath() + "VantrixNutzungsvereinbarungen.pdf");
  EXPECT_EQ(StoredNumber(), "12345678");
  EXPECT_EQ(CKeltoConnect::VantrixGetCustomerId(), "");
}

}  // namespace
