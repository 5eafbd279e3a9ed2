/*
 * Open-file dialog on the "host/FileOpen" layout: OnInitDialog puts the default name into the
 * FileName box, and OnSave accepts only a non-empty name of an existing file, keeping it for
 * GetPathName.
 */
#include "host/dialog/FileDialog.h"

#include "host/KtFiles.h"

CFileDialog::CFileDialog(std::string title, std::string filter, std::string defaultName, compat::HWND parent)
    : CWPFMoxDialog("host/FileOpen", parent), m_filter(std::move(filter)), m_defaultName(std::move(defaultName)) {
  SetWindowText(std::move(title));
}

bool CFileDialog::OnInitDialog() {
  Attach(m_fileName, "FileName");
  m_fileName.SetWindowText(m_defaultName);
  return true;
}

bool CFileDialog::OnSave() {
  const std::string& name = m_fileName.GetWindowText();
  // An empty or missing name returns false and leaves m_path unchanged.
  if (name.empty() || !FileExists(name)) return false;
  m_path = name;
  return true;
}
