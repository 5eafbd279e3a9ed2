#include "patientcall/diaMeditecPlayerConfig.h"

#include <vector>

#include "host/MsgBox.h"
#include "host/Trace.h"
#include "support/CodePage.h"

CDiaMeditecPlayerConfig::CDiaMeditecPlayerConfig(std::string scope, compat::HWND parent)
    : CWPFMoxDialog("moxfremd/diaMeditecPlayerConfig", parent), m_scope(std::move(scope)) {}

bool CDiaMeditecPlayerConfig::OnInitDialog() {
  Attach(m_grid, "GRID_PLAYERS");
  m_grid.SetColumns({"Name", "Adresse", support::Ansi("Schlüssel"), "Index"});
  for (const auto& p : patientcall::ReadPlayerList(m_scope, false))
    m_grid.AddRow({p.name, p.location, p.key, std::to_string(p.index)});
  AddHandler("OnNew", [this] { m_grid.SetSelectedRow(m_grid.AddRow({})); });
  return true;
}

patientcall::SMeditecPlayer CDiaMeditecPlayerConfig::RowPlayer(int row) const {
  patientcall::SMeditecPlayer p;
  p.name = m_grid.GetCell(row, kName);
  p.location = m_grid.GetCell(row, kLocation);
  p.key = m_grid.GetCell(row, kKey);
  return p;
}

bool CDiaMeditecPlayerConfig::OnSave() {
  // Cells take their text at once here, so there is no pending edit to finish.
  std::vector<patientcall::SMeditecPlayer> players;
  bool incomplete = false;
  for (int row = 0; row < m_grid.GetRowCount(); ++row) {
    players.push_back(RowPlayer(row));
    incomplete = incomplete || (!players.back().AllEmpty() && !players.back().Complete());
  }
  if (incomplete && SollIch("Hinweis", support::Ansi("Nicht alle Playerdaten sind vollständig. Wollen Sie dennoch "
                                                      "speichern und die fehlenden Daten später nachtragen?")) != kMsgYes)
    return false;
  if (auto st = patientcall::WritePlayerList(m_scope, players); !st) {
    MOX_TRACE(1, "patientcall", "%s", st.error().message.c_str());
    HaltE("Fehler", "Die Playerliste konnte nicht gespeichert werden.");
    return false;
  }
  return true;
}

void CDiaMeditecPlayerConfig::OnExit() {
  if (SollIch(support::Ansi("Änderungen speichern?"), support::Ansi("Sollen die Änderungen gespeichert werden?")) == kMsgYes)
    OnSaveAndExit();
  else
    EndDialog(compat::IDCANCEL);
}

void CDiaMeditecPlayerConfig::OnDelete() {
  const int row = m_grid.GetSelectedRow();
  if (row < 0) return;
  if (SollIch(support::Ansi("Player löschen?"), support::Ansi("Soll der Eintrag gelöscht werden?")) == kMsgYes) m_grid.DeleteRow(row);
}
