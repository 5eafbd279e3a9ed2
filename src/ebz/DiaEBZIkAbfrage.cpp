// The participating insurers ("ikliste.txt") to pick from.
#include "moxfremd/DiaEBZ.h"
#include "support/CodePage.h"

CDiaEBZIkAbfrage::CDiaEBZIkAbfrage(compat::HWND parent) : CWPFMoxDialog("moxfremd/DiaEBZIkAbfrage", parent) {}

bool CDiaEBZIkAbfrage::OnInitDialog() {
  Attach(m_list, "IKLISTE");
  m_list.SetColumns({"Auswahl", "IK", "Kasse", "Text"});
  CEplanAntrag::ReadVersandliste(m_all);
  for (const auto& entry : m_all) m_list.AddRow({"False", entry.m_sIK, entry.m_sName, support::Utf8ToAnsi(entry.m_sText)});
  return true;
}

bool CDiaEBZIkAbfrage::OnSave() {
  m_Selected.clear();
  // The tick column reads "True" once the user ticked the row (or its mark is set).
  for (int row = 0; row < m_list.GetRowCount() && row < static_cast<int>(m_all.size()); ++row)
    if (m_list.GetCell(row, 0) == "True" || m_list.GetTick(row)) m_Selected.push_back(m_all[static_cast<size_t>(row)]);
  return true;
}
