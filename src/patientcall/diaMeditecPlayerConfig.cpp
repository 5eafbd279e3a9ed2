/*
 * Fills the grid from the stored list and keeps that list in m_shown. Saving builds one player per
 * grid row and stores the rows through UpdatePlayerList, but only while the stored list still
 * equals m_shown. Deleting and adding rows change only the grid until a save.
 */
#include "patientcall/diaMeditecPlayerConfig.h"

#include <algorithm>
#include <vector>

#include "host/MsgBox.h"
#include "host/Trace.h"
#include "support/CodePage.h"

namespace {

bool SameEntries(const std::vector<patientcall::SMeditecPlayer>& a, const std::vector<patientcall::SMeditecPlayer>& b) {
  // With four iterators std::equal is false when the lengths differ. The index is compared too, so
  // the same texts under other indexes count as a change.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.index == y.index && x.name == y.name && x.location == y.location && x.key == y.key;
  });
}

}  // namespace

CDiaMeditecPlayerConfig::CDiaMeditecPlayerConfig(std::string scope, compat::HWND parent)
    : CWPFMoxDialog("moxfremd/diaMeditecPlayerConfig", parent), m_scope(std::move(scope)) {}

bool CDiaMeditecPlayerConfig::OnInitDialog() {
  Attach(m_grid, "GRID_PLAYERS");
  m_grid.SetColumns({"Name", "Adresse", support::Ansi("Schlüssel"), "Index"});
  // Incomplete entries are shown too (completeOnly false), but only up to the first all-empty
  // index.
  m_shown = patientcall::ReadPlayerList(m_scope, false);
  for (const auto& p : m_shown) m_grid.AddRow({p.name, p.location, p.key, std::to_string(p.index)});
  // The new empty row is selected at once.
  AddHandler("OnNew", [this] { m_grid.SetSelectedRow(m_grid.AddRow({})); });
  return true;
}

// The player's index stays -1. Storing renumbers by row order, so the grid's index column is never
// read back.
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
    // An all-empty row is not counted as incomplete; storing drops it.
    incomplete = incomplete || (!players.back().AllEmpty() && !players.back().Complete());
  }
  // Any answer but yes keeps the dialog open and stores nothing.
  if (incomplete && SollIch("Hinweis", support::Ansi("Nicht alle Playerdaten sind vollständig. Wollen Sie dennoch "
                                                      "speichern und die fehlenden Daten später nachtragen?")) != kMsgYes)
    return false;
  // The grid replaces the list it was filled from, and only that one: a
  // change stored elsewhere since then is not overwritten unseen.
  auto st = patientcall::UpdatePlayerList(m_scope, [&](std::vector<patientcall::SMeditecPlayer>& stored) -> support::Status {
    // Returning an error from the change makes UpdatePlayerList store nothing.
    if (!SameEntries(stored, m_shown))
      return support::MakeError(support::Errc::Conflict, "the player list was changed elsewhere since the dialog opened");
    // The rows are stored in grid order, renumbered from 0.
    stored = players;
    return {};
  });
  if (!st) {
    MOX_TRACE(1, "patientcall", "%s", st.error().message.c_str());
    // A conflict gets its own message telling the user to reopen; every other error gets the
    // general one.
    if (st.error().code == support::Errc::Conflict)
      HaltE("Fehler", support::Ansi("Die Playerliste wurde inzwischen an anderer Stelle geändert. Bitte schließen Sie den "
                                    "Dialog und öffnen Sie ihn erneut."));
    else
      HaltE("Fehler", "Die Playerliste konnte nicht gespeichert werden.");
    return false;
  }
  return true;
}

void CDiaMeditecPlayerConfig::OnExit() {
  // Yes saves and closes through OnSaveAndExit; no closes with IDCANCEL and stores nothing.
  if (SollIch(support::Ansi("Änderungen speichern?"), support::Ansi("Sollen die Änderungen gespeichert werden?")) == kMsgYes)
    OnSaveAndExit();
  else
    EndDialog(compat::IDCANCEL);
}

void CDiaMeditecPlayerConfig::OnDelete() {
  const int row = m_grid.GetSelectedRow();
  // With no row selected nothing is asked or removed.
  if (row < 0) return;
  if (SollIch(support::Ansi("Player löschen?"), support::Ansi("Soll der Eintrag gelöscht werden?")) == kMsgYes) m_grid.DeleteRow(row);
}
