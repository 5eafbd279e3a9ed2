/*
 * Covers the message windows: each is created with a handler, and it receives timer, posted and
 * sent messages when its owner thread runs RunModalLoop or PumpMessages. Recorder logs every
 * (message, wParam) pair its handler sees, runs an optional reaction and returns twice the wParam,
 * so a SendMessage answer can be checked. The tests check timer spacing and CPU use, the order of
 * posts from other threads, message delivery on the owner thread, what a destroyed window loses,
 * and modal loops nested inside a handler.
 */
#include "compat/Window.h"

#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using compat::HWND;

// CPU time the calling thread has used.
std::chrono::nanoseconds ThreadCpu() {
  // CLOCK_THREAD_CPUTIME_ID counts only this thread, so work done by other threads is not
  // included.
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

struct Recorder {
  std::vector<std::pair<compat::UINT, compat::WPARAM>> seen;
  std::function<void(HWND, compat::UINT, compat::WPARAM)> react;
  HWND Create() {
    return compat::CreateMessageWindow([this](HWND h, compat::UINT m, compat::WPARAM wp, compat::LPARAM) {
      seen.emplace_back(m, wp);
      if (react) react(h, m, wp);
      // Twice the wParam: the send of 21 further down is answered with 42.
      return compat::LRESULT(wp * 2);
    });
  }
  int Count(compat::UINT m, compat::WPARAM wp) const {
    int n = 0;
    // Each comparison adds 0 or 1, so n counts the matching entries.
    for (auto& s : seen) n += s.first == m && s.second == wp;
    return n;
  }
};

TEST(Window, TimersFireByIdAtTheirIntervalsWithoutBusyWaiting) {
  Recorder rec;
  HWND w = rec.Create();
  rec.react = [&](HWND h, compat::UINT m, compat::WPARAM id) {
    // The fifth tick of timer 1 ends the loop with 42. The Count already includes that tick,
    // because seen is filled before react runs.
    if (m == compat::WM_TIMER && id == 1 && rec.Count(compat::WM_TIMER, 1) == 5) compat::EndModalLoop(h, 42);
  };
  ASSERT_EQ(compat::SetTimer(w, 1, 60), 1u);
  ASSERT_EQ(compat::SetTimer(w, 2, 250), 2u);
  auto cpu0 = ThreadCpu();
  auto t0 = Clock::now();
  EXPECT_EQ(compat::RunModalLoop(w), 42);
  auto elapsed = Clock::now() - t0;
  EXPECT_GE(elapsed, 300ms);  // five ticks of 60 ms never come early
  // Less than 60 ms of CPU across at least 300 ms of waiting means the loop sleeps until the next
  // timer is due.
  EXPECT_LT(ThreadCpu() - cpu0, 60ms) << "the loop must sleep between timers";
  EXPECT_GE(rec.Count(compat::WM_TIMER, 2), 1);
  // elapsed / 250ms is a whole count: 320 ms gives 1, so timer 2 may have fired at most twice.
  EXPECT_LE(rec.Count(compat::WM_TIMER, 2), 1 + elapsed / 250ms);  // never more often than its interval

  EXPECT_TRUE(compat::KillTimer(w, 1));
  // Killing a timer that is already gone fails.
  EXPECT_FALSE(compat::KillTimer(w, 1));
  EXPECT_TRUE(compat::KillTimer(w, 2));
  rec.seen.clear();
  // With both timers killed, 120 ms of pumping must deliver nothing, and the result is 0.
  EXPECT_EQ(compat::PumpMessages(120ms), 0);
  EXPECT_TRUE(rec.seen.empty());
  compat::DestroyWindow(w);
}

TEST(Window, OtherThreadsPostInOrderAndHandlersRunInTheOwnerThread) {
  Recorder rec;
  HWND w = rec.Create();
  const auto owner = std::this_thread::get_id();
  std::vector<bool> inOwner;
  rec.react = [&](HWND h, compat::UINT m, compat::WPARAM wp) {
    inOwner.push_back(std::this_thread::get_id() == owner);
    // The third post ends the loop with IDOK, after all three messages have been handled.
    if (m == 1920 && wp == 3) compat::EndModalLoop(h, compat::IDOK);
  };
  std::thread poster([w] {
    std::this_thread::sleep_for(50ms);
    for (compat::WPARAM i = 1; i <= 3; ++i) compat::PostMessage(w, 1920, i, 0);
  });
  EXPECT_EQ(compat::RunModalLoop(w), compat::IDOK);
  poster.join();
  ASSERT_EQ(rec.seen.size(), 3u);
  EXPECT_EQ(rec.seen[0].second, 1u);
  EXPECT_EQ(rec.seen[2].second, 3u);
  EXPECT_EQ(inOwner, std::vector<bool>(3, true));

  // A message sent from another thread waits for the owner's pump and gets its answer.
  std::atomic<compat::LRESULT> answer{0};
  std::thread sender([&] { answer = compat::SendMessage(w, compat::WM_USER + 1, 21, 0); });
  while (answer == 0) compat::PumpMessages(20ms);
  sender.join();
  EXPECT_EQ(answer, 42);
  compat::DestroyWindow(w);
}

TEST(Window, DestroyedWindowIsUnknownAndLosesItsQueuedMessagesAndTimers) {
  Recorder rec;
  HWND w = rec.Create();
  HWND other = rec.Create();
  // A 1 ms timer and two posts are queued before the destroy. The 5 ms sleep below lets that timer
  // come due, so a stray tick or message for w would show up.
  compat::SetTimer(w, 7, 1);
  compat::PostMessage(w, compat::WM_USER, 1, 0);
  compat::PostMessage(other, compat::WM_USER, 2, 0);
  EXPECT_TRUE(compat::DestroyWindow(w));
  EXPECT_FALSE(compat::IsWindow(w));
  EXPECT_FALSE(compat::PostMessage(w, compat::WM_USER, 3, 0));
  // A destroyed window cannot get a new timer, and SetTimer gives 0.
  EXPECT_EQ(compat::SetTimer(w, 7, 10), 0u);
  EXPECT_FALSE(compat::DestroyWindow(w));
  std::this_thread::sleep_for(5ms);
  compat::PumpMessages(0ms);
  // WM_DESTROY for w, then only the other window's message.
  ASSERT_EQ(rec.seen.size(), 2u);
  EXPECT_EQ(rec.seen[0].first, compat::WM_DESTROY);
  EXPECT_EQ(rec.seen[1], std::make_pair(compat::WM_USER, compat::WPARAM(2)));
  compat::DestroyWindow(other);
}

TEST(Window, InnerModalLoopKeepsOuterTimersRunningAndEndsOnlyItself) {
  Recorder outer, inner;
  HWND a = outer.Create();
  HWND b = inner.Create();
  compat::INT_PTR innerResult = 0;
  outer.react = [&](HWND h, compat::UINT m, compat::WPARAM wp) {
    if (m == compat::WM_USER) {
      compat::SetTimer(b, 1, 150);
      // The inner loop runs inside the outer handler. While it waits 150 ms for its own timer, the
      // outer 20 ms timer must keep firing, so at least three outer ticks are expected.
      innerResult = compat::RunModalLoop(b);
      // Ending the outer loop only after the inner one returns shows that ending b's loop with 9
      // left a's loop running.
      compat::EndModalLoop(h, 5);
    }
  };
  inner.react = [&](HWND h, compat::UINT m, compat::WPARAM) {
    if (m == compat::WM_TIMER) compat::EndModalLoop(h, 9);
  };
  compat::SetTimer(a, 1, 20);
  compat::PostMessage(a, compat::WM_USER, 0, 0);
  EXPECT_EQ(compat::RunModalLoop(a), 5);
  EXPECT_EQ(innerResult, 9);
  EXPECT_GE(outer.Count(compat::WM_TIMER, 1), 3) << "outer timer starved during the inner loop";
  // Ending before the loop starts returns at once.
  compat::EndModalLoop(b, 3);
  EXPECT_EQ(compat::RunModalLoop(b), 3);
  compat::DestroyWindow(a);
  compat::DestroyWindow(b);
}

}  // namespace
