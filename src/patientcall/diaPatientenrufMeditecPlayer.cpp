/*
 * Builds the patient-call dialog. OnInitDialog fills the combo box with the scope's complete
 * players in the order of m_list, so a combo position is also a position in m_list. Send passes
 * the stored index of the chosen entry to RufePatient. Both the button and OnSave go through Send.
 */
#include "patientcall/diaPatientenrufMeditecPlayer.h"

#include "host/MsgBox.h"
#include "host/records/ZPat.h"
#include "support/CodePage.h"

CDiaPatientenrufMeditecPlayer::CDiaPatientenrufMeditecPlayer(std::string scope, std::string patNr, std::string place,
                                                             compat::HWND parent)
    : CWPFMoxDialog("moxfremd/diaPatientenrufMeditecPlayer", parent),
      m_scope(std::move(scope)),
      m_patNr(std::move(patNr)),
      m_place(std::move(place)) {}

std::string CDiaPatientenrufMeditecPlayer::DefaultText(const std::string& patNr, const std::string& place) {
  if (patNr.empty()) return {};
  // Without a readable record the name is "Patient" + number, e.g. "17" gives "Patient17 bitte zur
  // Behandlung kommen: " + place.
  std::string name = "Patient" + patNr;
  if (dbDatabaseRO.IsOpen()) {
    CZPatAdr patient(dbDatabaseRO);
    if (patient.GetByPatNr(patNr) == kKtOk) {
      // A found record replaces the name completely: optional prefix and space, then first name,
      // space, last name.
      name = patient.m_NamensVorsatz.empty() ? std::string() : patient.m_NamensVorsatz + " ";
      name += patient.m_Vorname + " " + patient.m_Name;
    }
  }
  return name + " bitte zur Behandlung kommen: " + place;
}

bool CDiaPatientenrufMeditecPlayer::OnInitDialog() {
  Attach(m_text, "KTLTEXT_TEXT");
  Attach(m_players, "KTLCOMBO_PLAYER");
  AddHandler("KTBITBTN_WEITER", [this] {
    if (Send()) EndDialog(compat::IDOK);
  });
  m_list = patientcall::ReadPlayerList(m_scope, true);
  for (const auto& player : m_list) m_players.AddString(player.name);
  if (!m_list.empty()) m_players.SetCurSel(0);
  m_text.SetWindowText(DefaultText(m_patNr, m_place));
  return true;
}

bool CDiaPatientenrufMeditecPlayer::OnSave() { return Send(); }

bool CDiaPatientenrufMeditecPlayer::Send() {
  const int selected = m_players.GetCurSel();
  // GetCurSel gives -1 when nothing is selected; the upper check keeps m_list[selected] in range.
  if (selected < 0 || selected >= static_cast<int>(m_list.size())) {
    HaltI("Hinweis", support::Ansi("Bitte wählen Sie einen Meditec-Player aus, um die Nachricht abzusenden."));
    return false;
  }
  if (!patientcall::RufePatient(m_connect, m_scope, m_list[selected].index, m_text.GetWindowText(), m_patNr)) {
    HaltE("Fehler", "Die Nachricht konnte nicht zugestellt werden.");
    return false;
  }
  return true;
}
