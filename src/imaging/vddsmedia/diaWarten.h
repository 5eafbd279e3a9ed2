// CdiaWarten: the wait dialog of the VDDS-media hand-offs. It watches the
// transfer file and closes itself once the imaging program has set READY=1
// (or, with no section to watch, once the file can be opened). The user may
// end it (OnExit), and so does the host's time limit for waits when it is up
// (host::HostServices::waitLimit): DoModal then returns IDCANCEL.
// The file is read again only when its size or time changed since the last
// look, so a large answer is not parsed at every tick; an answer too large
// (or in UTF-16) to be read at all ends the wait as an answer does, and the
// reader after it reports it.
#pragma once
#include <filesystem>
#include <string>

#include "host/dialog/WPFMoxDialog.h"

class CdiaWarten : public CWPFMoxDialog {
 public:
  static constexpr compat::UINT_PTR kTimerPoll = 300;
  static constexpr compat::UINT_PTR kTimerClose = 301;
  static constexpr compat::UINT kTickMs = 250;

  CdiaWarten(compat::HWND parent, bool topmost);

  std::string m_file;               // the file to watch (Windows path)
  std::string m_section = "PATIENT";  // empty: wait until the file can be opened
  compat::UINT m_delay = 0;         // extra closing delay in milliseconds

  // Ended by the imaging program's answer (not by the user).
  bool JobDone() const { return m_done; }
  int Frame() const { return m_frame; }
  const CWPFImage& Animation() const { return m_animation; }

  bool OnInitDialog() override;
  void OnTimer(compat::UINT_PTR id) override;
  bool ClosesItself() const override { return true; }

 private:
  bool IsReady();

  // What the last look saw: the file's size and time, and its answer.
  std::uintmax_t m_seenSize = 0;
  std::filesystem::file_time_type m_seenTime{};
  bool m_seenReady = false;
  int m_unchangedLooks = 0;
  static constexpr int kLooksPerRead = 10;  // 5 s at a look every other tick

  bool m_topmostFlag;
  int m_frame = 0;
  bool m_done = false;
  CWPFImage m_animation;
};
