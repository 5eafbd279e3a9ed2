/*
 * Emulates window handles, per-thread message queues and timers. A global map from handle to
 * record lets any thread find a window's queue and push into it. Only the owning thread takes
 * items out, through DispatchOne, which calls the window procedure. PumpMessages and RunModalLoop
 * alternate DispatchOne with WaitForWork. Where both locks are held, the map's mutex is taken
 * first, and procedures run with no lock held.
 */
#include "compat/Window.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace compat {
namespace {

using Clock = std::chrono::steady_clock;

struct Posted {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  // Set only by SendMessage from a non-owner thread. Whoever takes the item off the queue must set
  // it, or the sender stays blocked.
  std::shared_ptr<std::promise<LRESULT>> reply;  // set for a message sent from another thread
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  Clock::duration interval;
  Clock::time_point due;
};

// One per thread that owns windows.
struct ThreadQueue {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Posted> posted;
  std::vector<Timer> timers;
};

struct WindowRecord {
  WindowProc proc;
  std::shared_ptr<ThreadQueue> queue;
  std::thread::id owner;
  // Guarded by the queue's mutex.
  bool endRequested = false;
  INT_PTR endResult = IDCANCEL;
};

// Lock order: g_windowsMutex before a queue's mutex, never the other way.
std::mutex g_windowsMutex;
std::map<std::uintptr_t, std::shared_ptr<WindowRecord>> g_windows;
std::uintptr_t g_nextHandle = 0x10000;

std::shared_ptr<ThreadQueue>& CurrentQueue() {
  // Each thread gets its own queue on first use. Records share it, so other threads reach it
  // through the window's record.
  thread_local std::shared_ptr<ThreadQueue> queue = std::make_shared<ThreadQueue>();
  return queue;
}

std::uintptr_t Key(HWND hwnd) { return reinterpret_cast<std::uintptr_t>(hwnd); }

std::shared_ptr<WindowRecord> Find(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_windowsMutex);
  auto it = g_windows.find(Key(hwnd));
  return it == g_windows.end() ? nullptr : it->second;
}

LRESULT CallProc(const std::shared_ptr<WindowRecord>& w, HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  return w->proc ? w->proc(hwnd, m, wp, lp) : 0;
}

// Takes one ready item (a posted message, else a due timer) off the calling
// thread's queue and dispatches it. False when nothing was ready.
bool DispatchOne() {
  auto queue = CurrentQueue();
  std::optional<Posted> item;
  {
    std::lock_guard<std::mutex> lock(queue->mutex);
    if (!queue->posted.empty()) {
      item = std::move(queue->posted.front());
      queue->posted.pop_front();
    } else {
      auto now = Clock::now();
      // Timers run only when no message is posted, and the earliest due one fires. Re-arming from
      // now collapses missed ticks: a 100 ms timer left unpumped for 350 ms fires once, then again
      // 100 ms later.
      auto due = std::min_element(queue->timers.begin(), queue->timers.end(),
                                  [](const Timer& a, const Timer& b) { return a.due < b.due; });
      if (due != queue->timers.end() && due->due <= now) {
        due->due = now + due->interval;
        item = Posted{due->hwnd, WM_TIMER, due->id, 0, nullptr};
      }
    }
  }
  if (!item) return false;
  // The lookup and call happen after the lock is released, because the procedure may post to this
  // same queue, which takes this mutex again. A window destroyed in between gets no call, and a
  // waiting sender gets 0.
  auto w = Find(item->hwnd);
  LRESULT r = w ? CallProc(w, item->hwnd, item->message, item->wParam, item->lParam) : 0;
  if (item->reply) item->reply->set_value(r);
  return true;
}

// Sleeps until a message arrives, the next timer falls due, `until` passes or
// `stop` becomes true (checked under the queue's mutex).
void WaitForWork(Clock::time_point until, const std::function<bool()>& stop) {
  auto queue = CurrentQueue();
  std::unique_lock<std::mutex> lock(queue->mutex);
  for (;;) {
    // Everything is re-checked after each wake, so spurious wakeups and a timer added by SetTimer
    // both lead to a recomputed deadline.
    if (!queue->posted.empty() || (stop && stop())) return;
    auto deadline = until;
    for (const auto& t : queue->timers) deadline = std::min(deadline, t.due);
    auto now = Clock::now();
    if (deadline <= now) return;
    if (deadline == Clock::time_point::max()) {
      queue->wake.wait(lock);
    } else {
      queue->wake.wait_until(lock, deadline);
    }
  }
}

}  // namespace

HWND CreateMessageWindow(WindowProc proc) {
  auto record = std::make_shared<WindowRecord>();
  record->proc = std::move(proc);
  record->queue = CurrentQueue();
  record->owner = std::this_thread::get_id();
  std::lock_guard<std::mutex> lock(g_windowsMutex);
  std::uintptr_t handle = g_nextHandle;
  g_nextHandle += 4;
  g_windows[handle] = std::move(record);
  return reinterpret_cast<HWND>(handle);
}

bool DestroyWindow(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return false;
  // Procedures run only in the owner thread, so WM_DESTROY is delivered only when the owner
  // destroys the window.
  if (w->owner == std::this_thread::get_id()) CallProc(w, hwnd, WM_DESTROY, 0, 0);
  {
    std::lock_guard<std::mutex> lock(g_windowsMutex);
    // The handle is erased before the purge below. PostMessage and SendMessage check the map under
    // this mutex while queuing, so nothing lands for the handle after the purge.
    g_windows.erase(Key(hwnd));
  }
  std::vector<Posted> dropped;
  {
    std::lock_guard<std::mutex> lock(w->queue->mutex);
    auto& timers = w->queue->timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                 timers.end());
    auto& posted = w->queue->posted;
    for (auto it = posted.begin(); it != posted.end();) {
      if (it->hwnd == hwnd) {
        dropped.push_back(std::move(*it));
        it = posted.erase(it);
      } else {
        ++it;
      }
    }
    w->endRequested = true;
  }
  w->queue->wake.notify_all();
  for (auto& p : dropped)
    if (p.reply) p.reply->set_value(0);
  return true;
}

bool IsWindow(HWND hwnd) { return Find(hwnd) != nullptr; }

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> lock(g_windowsMutex);
  auto it = g_windows.find(Key(hwnd));
  if (it == g_windows.end()) return false;
  auto& queue = *it->second->queue;
  {
    std::lock_guard<std::mutex> qlock(queue.mutex);
    queue.posted.push_back(Posted{hwnd, message, wParam, lParam, nullptr});
  }
  queue.wake.notify_all();
  return true;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hwnd);
  if (!w) return 0;
  // In the owner thread the procedure is called directly, without queueing, even from inside
  // another procedure.
  if (w->owner == std::this_thread::get_id()) return CallProc(w, hwnd, message, wParam, lParam);
  auto reply = std::make_shared<std::promise<LRESULT>>();
  auto answer = reply->get_future();
  {
    std::lock_guard<std::mutex> lock(g_windowsMutex);
    // This re-check matters because a window destroyed since Find would otherwise get a message
    // that nobody ever answers.
    if (!g_windows.count(Key(hwnd))) return 0;
    std::lock_guard<std::mutex> qlock(w->queue->mutex);
    w->queue->posted.push_back(Posted{hwnd, message, wParam, lParam, reply});
  }
  w->queue->wake.notify_all();
  return answer.get();
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs) {
  if (id == 0) return 0;
  auto w = Find(hwnd);
  if (!w) return 0;
  auto interval = std::chrono::milliseconds(std::max<UINT>(elapseMs, 1));
  {
    std::lock_guard<std::mutex> lock(w->queue->mutex);
    auto& timers = w->queue->timers;
    auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    // An existing id gets the new interval and restarts from now, so it first fires one full
    // interval later.
    Timer t{hwnd, id, interval, Clock::now() + interval};
    if (it != timers.end()) {
      *it = t;
    } else {
      timers.push_back(t);
    }
  }
  w->queue->wake.notify_all();
  return id;
}

bool KillTimer(HWND hwnd, UINT_PTR id) {
  auto w = Find(hwnd);
  if (!w) return false;
  std::lock_guard<std::mutex> lock(w->queue->mutex);
  auto& timers = w->queue->timers;
  auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == timers.end()) return false;
  timers.erase(it);
  return true;
}

int PumpMessages(std::chrono::milliseconds timeout) {
  int count = 0;
  while (DispatchOne()) ++count;
  if (count > 0) return count;
  // A negative timeout counts as zero. Example: with a 50 ms timeout and a timer due in 20 ms, the
  // wait ends at 20 ms, the timer is dispatched, and the call returns 1.
  WaitForWork(Clock::now() + std::max(timeout, std::chrono::milliseconds(0)), {});
  while (DispatchOne()) ++count;
  return count;
}

INT_PTR RunModalLoop(HWND hwnd, const ModalIdleHook& idle) {
  auto w = Find(hwnd);
  // Only the owner thread can run the window's messages.
  if (!w || w->owner != std::this_thread::get_id()) return IDCANCEL;
  auto ended = [&] {
    std::lock_guard<std::mutex> lock(w->queue->mutex);
    return w->endRequested;
  };
  // Nested loops share the thread's queue. An inner loop also dispatches the outer windows' items,
  // and an end requested for the outer window stays set until the inner loop returns.
  while (!ended()) {
    if (DispatchOne()) continue;
    auto wake = idle ? idle() : Clock::time_point::max();
    // The idle hook may itself end the loop or destroy the window, so this is checked again before
    // sleeping.
    if (ended()) break;
    if (wake <= Clock::now()) continue;
    // WaitForWork calls the predicate with the queue mutex held. It therefore reads endRequested
    // directly rather than through ended(), which locks.
    WaitForWork(wake, [&] { return w->endRequested; });
  }
  std::lock_guard<std::mutex> lock(w->queue->mutex);
  w->endRequested = false;  // the window may run another modal loop later
  return w->endResult;
}

bool EndModalLoop(HWND hwnd, INT_PTR result) {
  auto w = Find(hwnd);
  if (!w) return false;
  {
    std::lock_guard<std::mutex> lock(w->queue->mutex);
    w->endRequested = true;
    w->endResult = result;
  }
  w->queue->wake.notify_all();
  return true;
}

}  // namespace compat
