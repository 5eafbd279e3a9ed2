// CDiaPatientenrufMeditecPlayer: the call dialog. The text box holds the
// message (by default the patient's name and the place), the combo box the
// complete players of the scope; the button "KTBITBTN_WEITER" (and OnSave,
// so that a confirming driver sends too) calls the patient on the selected
// player and closes the dialog with result 1 when the player confirmed.
#pragma once
#include <string>
#include <vector>

#include "host/dialog/WPFMoxDialog.h"
#include "patientcall/MeditecConnect.h"
#include "patientcall/MeditecPlayerList.h"

class CDiaPatientenrufMeditecPlayer : public CWPFMoxDialog {
 public:
  CDiaPatientenrufMeditecPlayer(std::string scope, std::string patNr, std::string place, compat::HWND parent);

  bool OnInitDialog() override;
  bool OnSave() override;

  // The message the dialog starts with: "" without a patient number.
  static std::string DefaultText(const std::string& patNr, const std::string& place);

  CMeditecConnect& Connect() { return m_connect; }
  const CWPFTextBox& Text() const { return m_text; }
  const CWPFComboBox& Players() const { return m_players; }

 private:
  // The button: false (dialog stays open) when nothing was sent.
  bool Send();

  std::string m_scope;
  std::string m_patNr;
  std::string m_place;
  std::vector<patientcall::SMeditecPlayer> m_list;
  CMeditecConnect m_connect;
  CWPFTextBox m_text;
  CWPFComboBox m_players;
};
