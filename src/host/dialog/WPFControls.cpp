/*
 * In-memory state of the framework's controls as dialog code and scripts see it: radio groups,
 * combo box items with either a selection or typed text, and table rows with cells, tick marks,
 * row data and one selected row. Row and index setters return false rather than act out of range.
 */
#include "host/dialog/WPFControls.h"

#include "host/dialog/WPFMoxDialog.h"

// Outside a dialog only this button is checked; inside one, every other radio button of the same
// group is unchecked first.
void CWPFRadioButton::Select() {
  if (CWPFMoxDialog* dialog = Dialog()) {
    for (CWPFControl* c : dialog->Controls()) {
      if (c->Kind() != WPFControlKind::RadioButton || c == this) continue;
      auto* other = static_cast<CWPFRadioButton*>(c);
      if (other->Group() == m_group) other->SetCheck(false);
    }
  }
  SetCheck(true);
}

// Items are appended in order, never sorted, so the returned index is the last one.
int CWPFComboBox::AddString(std::string item) {
  m_items.push_back(std::move(item));
  return GetCount() - 1;
}

void CWPFComboBox::ResetContent() {
  m_items.clear();
  m_selected = -1;
  m_typed.clear();
}

std::string CWPFComboBox::GetLBText(int index) const {
  return index >= 0 && index < GetCount() ? m_items[index] : std::string();
}

// -1 clears the selection; typed text is dropped in every case, so GetWindowText gives "" after
// SetCurSel(-1).
bool CWPFComboBox::SetCurSel(int index) {
  if (index < -1 || index >= GetCount()) return false;
  m_selected = index;
  m_typed.clear();
  return true;
}

int CWPFComboBox::FindStringExact(const std::string& text) const {
  for (int i = 0; i < GetCount(); ++i)
    if (m_items[i] == text) return i;
  return -1;
}

std::string CWPFComboBox::GetWindowText() const { return m_selected >= 0 ? m_items[m_selected] : m_typed; }

// An exact, case-sensitive match selects the first equal item: with items {"A","B"}, "B" selects 1
// and clears the typed text, while "C" selects -1 and keeps "C" as typed.
void CWPFComboBox::SetWindowText(std::string text) {
  m_selected = FindStringExact(text);
  m_typed = m_selected >= 0 ? std::string() : std::move(text);
}

void CWPFMatrixBase::SetColumns(std::vector<std::string> headers) { m_headers = std::move(headers); }

// Short rows are padded with empty cells up to the header count; longer rows keep all their cells.
int CWPFMatrixBase::AddRow(std::vector<std::string> cells) {
  if (cells.size() < m_headers.size()) cells.resize(m_headers.size());
  m_rows.push_back(Row{std::move(cells)});
  return GetRowCount() - 1;
}

bool CWPFMatrixBase::DeleteRow(int row) {
  if (!Valid(row)) return false;
  m_rows.erase(m_rows.begin() + row);
  // The selection follows the rows that move up: deleting row 1 while row 3 is selected selects
  // row 2, and deleting the selected row clears the selection.
  if (m_selected == row) {
    m_selected = -1;
  } else if (m_selected > row) {
    --m_selected;
  }
  return true;
}

void CWPFMatrixBase::DeleteAllRows() {
  m_rows.clear();
  m_selected = -1;
}

std::string CWPFMatrixBase::GetCell(int row, int column) const {
  if (!Valid(row) || column < 0 || column >= static_cast<int>(m_rows[row].cells.size())) return {};
  return m_rows[row].cells[column];
}

bool CWPFMatrixBase::SetCell(int row, int column, std::string text) {
  if (!Valid(row) || column < 0) return false;
  auto& cells = m_rows[row].cells;
  // The row grows to the column, e.g. a row of 2 cells becomes 5 cells for column 4.
  if (column >= static_cast<int>(cells.size())) cells.resize(column + 1);
  cells[column] = std::move(text);
  return true;
}

bool CWPFMatrixBase::SetSelectedRow(int row) {
  // -1 clears the selection; any other row must exist.
  if (row != -1 && !Valid(row)) return false;
  m_selected = row;
  return true;
}

bool CWPFMatrixBase::SetTick(int row, bool ticked) {
  if (!Valid(row)) return false;
  m_rows[row].ticked = ticked;
  return true;
}

bool CWPFMatrixBase::GetTick(int row) const { return Valid(row) && m_rows[row].ticked; }

std::vector<int> CWPFMatrixBase::TickedRows() const {
  std::vector<int> rows;
  for (int i = 0; i < GetRowCount(); ++i)
    if (m_rows[i].ticked) rows.push_back(i);
  return rows;
}

bool CWPFMatrixBase::SetRowData(int row, long long data) {
  if (!Valid(row)) return false;
  m_rows[row].data = data;
  return true;
}

// An invalid row gives 0.
long long CWPFMatrixBase::GetRowData(int row) const { return Valid(row) ? m_rows[row].data : 0; }
