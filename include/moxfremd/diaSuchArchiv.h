// The patient's archive entries and the fetching of their documents (markup
// "moxfremd/diaSuchArchiv"): one row per entry in "KTLLISTBOXX1" (check
// column, icon, date, description, entry key); the selected entry's preview
// (160 x 120, CMoxArchiv::GetPreview) in "STATIC_BILD". OK fetches every
// checked entry's document into a file of the target folder. DoModal gives 1
// after OK and 2 when the patient has no entries.
#pragma once
#include <string>
#include <vector>

#include "host/dialog/WPFControls.h"
#include "host/dialog/WPFMoxDialog.h"
#include "moxfremd/MoxArchiv.h"

class CdiaSuchArchiv : public CWPFMoxDialog {
 public:
  static constexpr int kVorschauBreite = 160, kVorschauHoehe = 120;

  CdiaSuchArchiv(std::string patNr, compat::HWND parent);

  bool OnInitDialog() override;
  bool OnSave() override;
  void OnControlChanged(CWPFControl& control) override;
  // Shows the selected entry's preview, or hides the picture.
  void OnClickKtllistboxx1();

  // Where fetched documents go (Windows or native folder); the host's
  // temporary folder "Archiv\" unless set. Each document is one file
  // "Archiv_<patient>_<entry>.tif" holding the archive's bytes.
  void SetZielordner(std::string folder) { m_folder = std::move(folder); }
  // After OK: the fetched files, and the entries that could not be fetched.
  const std::vector<std::string>& Dateien() const { return m_files; }
  const std::vector<std::string>& NichtGeladen() const { return m_failed; }

  CWPFMatrixBase& Entries() { return m_list; }
  CWPFImage& Bild() { return m_bild; }

 private:
  bool Checked(int row) const;

  std::string m_patNr;
  CMoxArchiv m_archiv;
  std::string m_folder;
  std::vector<std::string> m_keys;  // entry key per row
  std::vector<std::string> m_files, m_failed;
  int m_shownRow = -1;
  CWPFMatrixBase m_list;
  CWPFImage m_bild;
};
