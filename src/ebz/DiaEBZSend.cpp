// The send dialog after an application was written and stored: sign and
// send, sign only, or later. Every way out leaves the plan unlocked.
#include "ebz/EbzDocumentAttribute.h"
#include "host/KtText.h"
#include "host/MsgBox.h"
#include "host/Paths.h"
#include "moxfremd/DiaEBZ.h"
#include "support/CodePage.h"

namespace {

// "…\EEBZ0_<number>.xml" -> "<number>"
std::string AntragOf(const std::string& file) {
  // Drops ".xml" and then the six-character "EEBZ0_" prefix; a name of six characters or fewer
  // yields an empty number, which PrepareRecord reports as a failure.
  std::string name = CEplanAntrag::GetFileName(file);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0) name.resize(name.size() - 4);
  return name.size() > 6 ? name.substr(6) : std::string();
}

}  // namespace

CDiaEBZSend::CDiaEBZSend(compat::HWND parent) : CWPFMoxDialog("moxfremd/DiaEBZSend", parent) {}

// Unlocking in the destructor too clears the lock on every way out, so Unlock may run more than
// once for one dialog.
CDiaEBZSend::~CDiaEBZSend() { Unlock(); }

bool CDiaEBZSend::OnInitDialog() {
  AddHandler("BTN_SIGNSEND", [this] { SignAndSend(); });
  // The sign-only and later buttons get handlers only when not hidden, so m_bHideSign and
  // m_bHideLater take effect only if set before initialisation.
  if (!m_bHideSign) AddHandler("BTN_SIGN", [this] { SignOnly(); });
  if (!m_bHideLater) AddHandler("BTN_SIGNLATER", [this] { SignLater(); });
  return true;
}

void CDiaEBZSend::Unlock() {
  // Without both a patient and a plan number there is no lock key, so nothing is cleared.
  if (Trim(m_sPatNr).empty() || Trim(m_sPlanNr).empty()) return;
  const auto [pat, plan] = CEplanAntrag::GetPlanKey(m_sPatNr, m_sPlanNr);
  CEplanAntrag::ClearMyEBZLock(pat, plan);
}

std::string CDiaEBZSend::StoredFile() const {
  // A path already inside the data path is used as it is; any other path is mapped to the stored
  // copy by application number and file name.
  if (ContainsMoxDataPath(m_sFile)) return m_sFile;
  return CEplanAntrag::MakeEBZFileName(AntragOf(m_sFile), CEplanAntrag::GetFileName(m_sFile));
}

bool CDiaEBZSend::PrepareRecord(CEplanAntrag& rec) {
  const std::string antrag = AntragOf(m_sFile);
  const auto [pat, plan] = CEplanAntrag::GetPlanKey(m_sPatNr, m_sPlanNr);
  CEplanAntrag::DoReadEBZ(pat, plan, rec.m_Status);
  // The insurer code comes from the plan's status line for this application, and the version from
  // the stored document's five-character "logische_version" (e.g. "1.6.0").
  rec.m_sIK = Trim(rec.m_Status[CEplanAntrag::FindStatusLine(antrag, rec.m_Status, "12")].m_sIK);
  rec.m_sVersion = ebz::StoredDocumentAttribute(StoredFile(), "logische_version", 5);
  return !antrag.empty();
}

void CDiaEBZSend::SignAndSend() {
  CEplanAntrag rec;
  // On failure the dialog stays open and the plan stays locked; only success reports, unlocks and
  // ends with 1.
  if (!PrepareRecord(rec) || !rec.SendAntragwithKim(GetSafeHwnd(), m_sPatNr, m_sPlanNr, m_sFile, m_sArt)) return;
  HaltI("Vorgang abgeschlossen", "Dokument erfolgreich versendet.");
  Unlock();
  EndDialog(1);
}

void CDiaEBZSend::SignOnly() {
  CEplanAntrag rec;
  if (!PrepareRecord(rec) || !rec.OnlySignAntrag(GetSafeHwnd(), m_sPatNr, m_sPlanNr, m_sFile, m_sArt)) return;
  HaltI("Vorgang abgeschlossen", support::Ansi("Signatur erfolgreich durchgeführt."));
  Unlock();
  // Signing only ends with 2, the same result as "later" and exit.
  EndDialog(2);
}

void CDiaEBZSend::SignLater() {
  Unlock();
  EndDialog(2);
}

void CDiaEBZSend::OnZoom() { CEplanAntrag::ShowXML(CEplanAntrag::GetDokArtFromAntrag(AntragOf(m_sFile)), StoredFile()); }

bool CDiaEBZSend::OnSave() {
  Unlock();
  return true;
}

void CDiaEBZSend::OnExit() {
  Unlock();
  EndDialog(2);
}
