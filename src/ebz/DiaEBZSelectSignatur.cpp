// Who signs: a dentist's card or the practice card.
#include "ebz/DiaEBZSigner.h"
#include "moxfremd/DiaEBZ.h"

CDiaEBZSelectSignatur::CDiaEBZSelectSignatur(std::string preselectedDentist, compat::HWND parent)
    : CWPFMoxDialog("moxfremd/DiaEBZSelectSignatur", parent), m_lebId(std::move(preselectedDentist)) {}

bool CDiaEBZSelectSignatur::OnInitDialog() {
  Attach(m_signers, "SIGBEH");
  // The dentists are kept in row order so that OnSave can map the selected row back to a person
  // id, or to the practice-card row after them.
  m_sigPids = ebz::FillSigBehandler(m_signers, m_lebId);
  return true;
}

bool CDiaEBZSelectSignatur::OnSave() {
  // When no signer is confirmed, the dialog stays open with focus on the list.
  if (ebz::ConfirmSigner(m_signers, m_sigPids, m_nSignerType, m_sSignerId)) return true;
  m_focus = "SIGBEH";
  return false;
}
