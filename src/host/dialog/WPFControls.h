// The named controls of a dialog. A dialog owns its controls as members and
// binds each to the name of its markup element with CWPFMoxDialog::Attach;
// drivers (the user, a test script, the CLI's dialog script) find them by
// that name. Only the state the dialog logic needs is kept: the look is not
// this library's business. Texts are CP1252.
#pragma once
#include <string>
#include <vector>

#include "support/Bitmap.h"

class CWPFMoxDialog;

enum class WPFControlKind { TextBox, CheckBox, RadioButton, ComboBox, Matrix, Image, WebBrowser };

class CWPFControl {
 public:
  explicit CWPFControl(WPFControlKind kind) : m_kind(kind) {}
  virtual ~CWPFControl() = default;
  CWPFControl(const CWPFControl&) = delete;
  CWPFControl& operator=(const CWPFControl&) = delete;

  WPFControlKind Kind() const { return m_kind; }
  const std::string& Name() const { return m_name; }
  CWPFMoxDialog* Dialog() const { return m_dialog; }

  void EnableWindow(bool enable) { m_enabled = enable; }
  bool IsWindowEnabled() const { return m_enabled; }
  void ShowWindow(bool show) { m_visible = show; }
  bool IsWindowVisible() const { return m_visible; }

 private:
  friend class CWPFMoxDialog;
  WPFControlKind m_kind;
  std::string m_name;
  CWPFMoxDialog* m_dialog = nullptr;
  bool m_enabled = true;
  bool m_visible = true;
};

class CWPFTextBox : public CWPFControl {
 public:
  CWPFTextBox() : CWPFControl(WPFControlKind::TextBox) {}
  void SetWindowText(std::string text) { m_text = std::move(text); }
  const std::string& GetWindowText() const { return m_text; }
  void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
  bool IsReadOnly() const { return m_readOnly; }

 private:
  std::string m_text;
  bool m_readOnly = false;
};

class CWPFCheckBox : public CWPFControl {
 public:
  CWPFCheckBox() : CWPFControl(WPFControlKind::CheckBox) {}
  void SetCheck(bool checked) { m_checked = checked; }
  bool GetCheck() const { return m_checked; }

 protected:
  explicit CWPFCheckBox(WPFControlKind kind) : CWPFControl(kind) {}

 private:
  bool m_checked = false;
};

// Checking a radio button unchecks the other buttons of its group in the same
// dialog (group "" unless set).
class CWPFRadioButton : public CWPFCheckBox {
 public:
  CWPFRadioButton() : CWPFCheckBox(WPFControlKind::RadioButton) {}
  void SetGroup(std::string group) { m_group = std::move(group); }
  const std::string& Group() const { return m_group; }
  // Checks this button and unchecks the rest of its group.
  void Select();

 private:
  std::string m_group;
};

class CWPFComboBox : public CWPFControl {
 public:
  CWPFComboBox() : CWPFControl(WPFControlKind::ComboBox) {}
  int AddString(std::string item);  // index of the new item
  void ResetContent();
  int GetCount() const { return static_cast<int>(m_items.size()); }
  std::string GetLBText(int index) const;  // empty for an index out of range
  // -1 clears the selection; false (and no change) for an index out of range.
  bool SetCurSel(int index);
  int GetCurSel() const { return m_selected; }
  // The index of the item equal to `text` (with case), or -1.
  int FindStringExact(const std::string& text) const;
  // The edit text: the selected item, or what was typed into an editable box.
  std::string GetWindowText() const;
  void SetWindowText(std::string text);

 private:
  std::vector<std::string> m_items;
  int m_selected = -1;
  std::string m_typed;
};

class CWPFImage : public CWPFControl {
 public:
  CWPFImage() : CWPFControl(WPFControlKind::Image) {}
  // The image resource shown (for example an animation frame name).
  void SetImage(std::string name) { m_image = std::move(name); }
  const std::string& GetImage() const { return m_image; }
  // A picture made at run time (a document preview); empty when none. A
  // dialog script saves it as PNG ("save NAME FILE").
  void SetBitmap(support::Bitmap picture) { m_bitmap = std::move(picture); }
  const support::Bitmap& GetBitmap() const { return m_bitmap; }

 private:
  std::string m_image;
  support::Bitmap m_bitmap;
};

// A table (list or grid): columns, rows of cells, one selected row and a tick
// mark per row. Rows and columns count from 0.
class CWPFMatrixBase : public CWPFControl {
 public:
  CWPFMatrixBase() : CWPFControl(WPFControlKind::Matrix) {}

  void SetColumns(std::vector<std::string> headers);
  int GetColumnCount() const { return static_cast<int>(m_headers.size()); }
  const std::vector<std::string>& Columns() const { return m_headers; }

  // Adds a row (cells beyond the column count are kept; missing cells are
  // empty); returns its index.
  int AddRow(std::vector<std::string> cells);
  // Removes a row; selection and ticks follow the remaining rows.
  bool DeleteRow(int row);
  void DeleteAllRows();
  int GetRowCount() const { return static_cast<int>(m_rows.size()); }
  std::string GetCell(int row, int column) const;  // empty when out of range
  bool SetCell(int row, int column, std::string text);

  // -1 clears the selection; false for a row out of range.
  bool SetSelectedRow(int row);
  int GetSelectedRow() const { return m_selected; }

  bool SetTick(int row, bool ticked);
  bool GetTick(int row) const;
  std::vector<int> TickedRows() const;

  // Row data the dialog keeps with a row (for example a record id).
  bool SetRowData(int row, long long data);
  long long GetRowData(int row) const;  // 0 when out of range

 private:
  struct Row {
    std::vector<std::string> cells;
    bool ticked = false;
    long long data = 0;
  };
  bool Valid(int row) const { return row >= 0 && row < GetRowCount(); }

  std::vector<std::string> m_headers;
  std::vector<Row> m_rows;
  int m_selected = -1;
};
