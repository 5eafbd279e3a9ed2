/*
 * Runs the update-service registration dialog around one CKeltoConnect instance that both opening
 * and saving use. Opening starts the connector instance and checks its plug-in state behind a
 * waiting note, then fills the customer number from the system record. The consent box gates the
 * other two controls. Saving sends the registration, the configuration and the software report in
 * that order, then stores the customer number and id.
 */
#include "cloud/DiaVantrixRegister.h"

#include "host/MsgBox.h"
#include "host/Paths.h"
#include "host/Trace.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPraxis.h"
#include "moxfremd/Documents.h"
#include "support/CodePage.h"

namespace {

constexpr int kShowMode = 10;  // SW_SHOWDEFAULT

}  // namespace

CDiaVantrixRegister::CDiaVantrixRegister(compat::HWND parent)
    : CWPFMoxDialog("moxfremd/DiaVantrixRegister", parent) {}

bool CDiaVantrixRegister::OnInitDialog() {
  Attach(m_sapId, "KTLEDIT_SAPID");
  Attach(m_auto, "KTLCHECKAUTO");
  Attach(m_consent, "KTLCHECKDSAGB");
  AddHandler("KTLSPDBTNDS", [this] { ShowDocument(support::Ansi("VantrixDatenschutzerklärung.pdf").c_str()); });
  AddHandler("KTLSPDBTNAGB", [this] { ShowDocument("VantrixNutzungsvereinbarungen.pdf"); });
  m_sapId.EnableWindow(false);
  m_auto.EnableWindow(false);

  // The waiting note stays up only for the two blocking calls and is closed before the error box.
  KeinHalt("Kelto VANTRIX", "Starte die Kelto VANTRIX Registrierung...");
  std::string error;
  bool ready = m_connect.StartInstance(error) && m_connect.VantrixGetPluginState(error);
  EndeKeinHalt();
  if (!ready) {
    HaltE("Fehler", error);
    EndDialog(kUnreachable);
    return true;
  }
  CZMoxSystem system(dbDatabaseRO);
  system.ClearAll();
  system.m_SystemId = CZMoxSystem::kSystemId;
  // A missing system record leaves the number box empty.
  if (system.GetByK1() == kKtOk) m_sapId.SetWindowText(system.m_KundenNr);
  return true;
}

void CDiaVantrixRegister::OnControlChanged(CWPFControl& control) {
  if (&control != &m_consent) return;
  bool on = m_consent.GetCheck();
  m_auto.EnableWindow(on);
  m_sapId.EnableWindow(on);
  // Ticking consent also ticks automatic updates; unticking it clears and locks both.
  m_auto.SetCheck(on);
}

void CDiaVantrixRegister::ShowDocument(const char* file) {
  OpenFileByType(GetSafeHwnd(), (GetMoxDokuPath() + file).c_str(), kShowMode);
}

bool CDiaVantrixRegister::OnSave() {
  if (!m_consent.GetCheck()) {
    HaltE("Fehler", support::Ansi("Bitte stimmen Sie der Datenschutzerklärung zu und akzeptieren Sie die "
                                  "Nutzungsvereinbarungen."));
    return false;
  }
  // Declining the question keeps the dialog open without registering.
  if (!m_auto.GetCheck() &&
      SollIch("Kelto VANTRIX", support::Ansi("Sie haben die automatische Suche und Download nicht aktiviert.\nDas "
                                             "bedeutet, dass Sie Updates manuell anstoßen müssen.\n\nTrotzdem "
                                             "registrieren?")) != kMsgYes)
    return false;
  const std::string number = m_sapId.GetWindowText();
  if (number.empty()) {
    HaltE("Fehler", "Bitte geben Sie Ihre 8-stellige Kundennummer an.");
    return false;
  }
  std::string deviceId, customerId, error;
  bool automatic = m_auto.GetCheck();
  // The calls run in order and stop at the first failure, whose error text is shown; the automatic
  // flag is passed for both configuration flags.
  if (!m_connect.VantrixRegister(number, deviceId, customerId, error) ||
      !m_connect.VantrixConfigure(automatic, automatic, error) || !m_connect.VantrixSetSoftware(error)) {
    HaltE("Fehler", error);
    return false;
  }
  StoreCustomerNumber(number);
  CKeltoConnect::VantrixSetCustomerId(customerId);
  HaltI("Kelto VANTRIX", "Kelto VANTRIX wurde erfolgreich registriert.");
  EndDialog(kRegistered);
  return true;
}

// Rewrites the existing system record through the writable database. With no record it returns
// false, and dbKundenNr changes only after a successful rewrite.
bool CDiaVantrixRegister::StoreCustomerNumber(const std::string& number) {
  CZMoxSystem system(dbDatabase);
  system.ClearAll();
  system.m_SystemId = CZMoxSystem::kSystemId;
  if (system.GetByK1() != kKtOk) return false;
  system.m_KundenNr = number;
  int rc = system.Rewrite();
  if (rc != kKtOk) {
    MOX_TRACE(1, "KeltoConnect", "CDiaVantrixRegister: customer number not stored: %d", rc);
    return false;
  }
  dbKundenNr = number;
  return true;
}
