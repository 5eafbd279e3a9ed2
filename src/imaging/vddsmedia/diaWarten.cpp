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

bool CdiaWarten::IsReady() {
  if (m_section.empty()) {
    // Windows opens with no sharing to learn that the writer has let go;
    // Linux has no sharing modes, so an openable file is a finished one.
    std::ifstream in(compat::MapPath(m_file), std::ios::binary);
    return in.is_open();
  }
  std::error_code ec;
  const auto native = compat::MapPath(m_file);
  const auto size = std::filesystem::file_size(native, ec);
  const auto time = ec ? std::filesystem::file_time_type{} : std::filesystem::last_write_time(native, ec);
  if (ec) return false;  // not there (yet)
  // A file system with a coarse clock may show a change of the same size
  // under the same time: read anyway every kLooksPerRead-th look.
  if (size == m_seenSize && time == m_seenTime && ++m_unchangedLooks < kLooksPerRead) return m_seenReady;
  m_unchangedLooks = 0;
  m_seenSize = size;
  m_seenTime = time;
  if (!compat::profile::CheckFile(m_file)) return m_seenReady = true;  // never readable: the reader reports it
  m_seenReady = compat::profile::ReadString(m_file, m_section, "READY", "0") == "1";
  return m_seenReady;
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
