#include "platform/QuilonStatusThread.h"

#include <system_error>

namespace platform::quilon {

StatusThread::~StatusThread() {
  // The thread runs until no round is left; nothing can ask for more now.
  if (m_thread.joinable()) m_thread.join();
}

bool StatusThread::Request(std::function<void()> round) {
  std::lock_guard lock(m_mutex);
  m_next = std::move(round);
  if (m_running) return true;
  if (m_thread.joinable()) m_thread.join();  // ended: it holds no lock
  try {
    m_thread = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    m_next.reset();
    return false;
  }
  m_running = true;
  return true;
}

void StatusThread::Run() {
  for (;;) {
    std::function<void()> round;
    {
      std::lock_guard lock(m_mutex);
      if (!m_next) {
        m_running = false;
        return;
      }
      round = std::move(*m_next);
      m_next.reset();
    }
    round();
  }
}

}  // namespace platform::quilon
