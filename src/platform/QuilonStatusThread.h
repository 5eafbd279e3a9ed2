// The connector's status thread (internal): runs status rounds on a thread of
// its own, one at a time. A request while a round runs is kept and run after
// it (only the latest), so repeated requests neither pile up threads nor make
// the caller wait. Destroying it waits for the rounds asked for, so no round
// outlives its connector.
#pragma once
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace platform::quilon {

class StatusThread {
 public:
  StatusThread() = default;
  ~StatusThread();
  StatusThread(const StatusThread&) = delete;
  StatusThread& operator=(const StatusThread&) = delete;

  // False when no thread can be made (the round is then not run).
  bool Request(std::function<void()> round);

 private:
  void Run();

  std::mutex m_mutex;
  std::optional<std::function<void()>> m_next;
  std::thread m_thread;
  bool m_running = false;
};

}  // namespace platform::quilon
