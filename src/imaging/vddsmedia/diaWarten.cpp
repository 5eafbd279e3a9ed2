#include "imaging/vddsmedia/diaWarten.h"

#include <fstream>

#include "compat/PathMap.h"
#include "compat/Profile.h"
#include "host/dialog/WindowStack.h"

namespace {
const char* const kFrames[8] = {"vddsw0", "vddsw1", "vddsw2", "vddsw3", "vddsw4", "vddsw3", "vddsw2", "vddsw1"};
}

CdiaWarten::CdiaWarten(compat::HWND parent, bool topmost)
    : CWPFMoxDialog("moxfremd/diaWarten", parent), m_topmostFlag(topmost) {}

bool CdiaWarten::OnInitDialog() {
  SetWindowText("Auftrag in Bearbeitung...");
  Attach(m_animation, "WartenAVI");
  m_animation.SetImage(kFrames[0]);
  if (m_topmostFlag) SetTopmost(true);
  SetTimer(kTimerPoll, kTickMs);
  return true;
}

bool CdiaWarten::IsReady() const {
  if (m_section.empty()) {
    // Windows opens with no sharing to learn that the writer has let go;
    // Linux has no sharing modes, so an openable file is a finished one.
    std::ifstream in(compat::MapPath(m_file), std::ios::binary);
    return in.is_open();
  }
  char ready[16];
  compat::GetPrivateProfileString(m_section.c_str(), "READY", "0", ready, sizeof ready, m_file.c_str());
  return std::string(ready) == "1";
}

void CdiaWarten::OnTimer(compat::UINT_PTR id) {
  if (id == kTimerPoll) {
    bool done = m_section.empty() ? IsReady() : (m_frame % 2 == 1 && IsReady());
    m_animation.SetImage(kFrames[m_frame % 8]);
    ++m_frame;
    if (done) {
      m_done = true;
      KillTimer(kTimerPoll);
      SetTimer(kTimerClose, m_delay + kTickMs);
    }
  } else if (id == kTimerClose) {
    // A box or dialog over this one must be closed first.
    if (CKtWindowStack::Top() == GetSafeHwnd()) {
      KillTimer(kTimerClose);
      EndDialog(compat::IDOK);
    }
  }
}
