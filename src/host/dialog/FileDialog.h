// The file-open dialog of the framework (CFileDialog for opening): a title,
// a filter ("Programmdateien (*.exe)|*.exe||") and a default file name. The
// user names the file in the text box "FileName" (a script: `set FileName
// PATH`); OK takes only a file that exists, as an open dialog does, so an
// unattended confirm of the default name ends with the dialog cancelled.
#pragma once
#include <string>

#include "host/dialog/WPFMoxDialog.h"

class CFileDialog : public CWPFMoxDialog {
 public:
  CFileDialog(std::string title, std::string filter, std::string defaultName, compat::HWND parent = nullptr);

  // The chosen file (Windows path) after DoModal returned IDOK.
  const std::string& GetPathName() const { return m_path; }
  const std::string& Filter() const { return m_filter; }

  bool OnInitDialog() override;
  bool OnSave() override;

 private:
  std::string m_filter;
  std::string m_defaultName;
  std::string m_path;
  CWPFTextBox m_fileName;
};
