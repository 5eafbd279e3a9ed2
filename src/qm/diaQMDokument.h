// The document dialogs of the quality-management lists: a new document, one
// document, and the documents of a staff member (records CZQuaMaDoku).
#pragma once
#include <string>

#include "host/dialog/WPFMoxDialog.h"

// Asks title, kind and file name of a new document of list `list` and
// records it for `persNr`; m_DokId is its id after OnSave.
class CdiaQMNeuesDokument : public CWPFMoxDialog {
 public:
  CdiaQMNeuesDokument(int list, std::string persNr, compat::HWND parent = nullptr);
  bool OnInitDialog() override;
  // False (dialog stays open) without a title or when the record cannot be stored.
  bool OnSave() override;
  std::string m_DokId;

 private:
  int m_list;
  std::string m_persNr;
  CWPFTextBox m_title;
  CWPFComboBox m_kind;
  CWPFTextBox m_file;
};

// One document's title, kind, file and date; "OnOpen" opens its file.
class CdiaQMDokument : public CWPFMoxDialog {
 public:
  CdiaQMDokument(std::string dokId, compat::HWND parent = nullptr);
  bool OnInitDialog() override;

 private:
  std::string m_dokId;
  std::string m_file;
  CWPFTextBox m_title, m_kind, m_fileText, m_date;
};

// The documents of a staff member (every document for an empty number);
// "OnZoom" shows the selected one.
class CdiaQMDokumente : public CWPFMoxDialog {
 public:
  CdiaQMDokumente(std::string persNr, compat::HWND parent = nullptr);
  bool OnInitDialog() override;
  void OnZoom() override;

 private:
  std::string m_persNr;
  CWPFMatrixBase m_grid;
};
