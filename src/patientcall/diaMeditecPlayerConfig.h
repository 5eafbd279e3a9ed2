// CDiaMeditecPlayerConfig: the configuration dialog of a scope's player list.
// The grid "GRID_PLAYERS" (name, location, key, index) holds every stored
// entry and is always in edit mode; "OnNew" adds an empty row. Nothing is
// stored before OnSave (save and close), or OnExit answered with yes. Saving
// replaces the list only while it is still the one the grid was filled from;
// when it was changed elsewhere meanwhile, the dialog says so and stays open
// (departing from the plain "write the list": no change is lost unseen).
#pragma once
#include <string>
#include <vector>

#include "host/dialog/WPFMoxDialog.h"
#include "patientcall/MeditecPlayerList.h"

class CDiaMeditecPlayerConfig : public CWPFMoxDialog {
 public:
  enum Column { kName = 0, kLocation = 1, kKey = 2, kIndex = 3 };

  CDiaMeditecPlayerConfig(std::string scope, compat::HWND parent);

  bool OnInitDialog() override;
  // Asks about incomplete rows, then stores the grid; false keeps the dialog open.
  bool OnSave() override;
  // Asks whether to store the changes; yes saves and closes as OnSaveAndExit.
  void OnExit() override;
  // Removes the selected row after asking (stored only on save).
  void OnDelete() override;

  const CWPFMatrixBase& Grid() const { return m_grid; }

 private:
  patientcall::SMeditecPlayer RowPlayer(int row) const;

  std::string m_scope;
  std::vector<patientcall::SMeditecPlayer> m_shown;  // the stored list the grid was filled from
  CWPFMatrixBase m_grid;
};
