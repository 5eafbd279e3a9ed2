// Window objects with a message queue, timers and a modal loop: the part of
// the Win32 window manager that the dialogs and the connectors rely on.
//
// Every thread that creates windows has one queue. PostMessage may be called
// from any thread (the connector's worker threads post message 1920); the
// window procedure always runs in the thread that created the window, while
// that thread pumps (a modal loop or PumpMessages). Timers are real steady
// time; a thread waiting for its next timer or message sleeps on a condition
// variable, it never polls.
//
// Posted messages come before timers; a timer that falls due several times
// while nobody pumps fires once (as WM_TIMER does) and is then re-armed from
// the moment it fired.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>

namespace compat {

using UINT = unsigned int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;

// A window handle. Like a Win32 handle it is a number, not an address: a
// handle of a destroyed window is simply unknown, also to other threads.
struct WindowHandleTag;
using HWND = WindowHandleTag*;

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;

// Results of a dialog's modal loop.
constexpr INT_PTR IDOK = 1;
constexpr INT_PTR IDCANCEL = 2;

using WindowProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// A rectangle in screen pixels, as Win32 gives it.
struct RECT {
  long left = 0, top = 0, right = 0, bottom = 0;
};

// Creates a window owned by the calling thread. Never null.
HWND CreateMessageWindow(WindowProc proc);
// Sends WM_DESTROY (when called in the owner thread), then forgets the window
// with its timers and the messages still queued for it. False for an unknown handle.
bool DestroyWindow(HWND hwnd);
bool IsWindow(HWND hwnd);

// Queues a message for the window; any thread. False for an unknown handle.
bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure and returns its result: directly in the owner
// thread; from another thread it waits until the owner pumps. 0 for an
// unknown handle (or a window destroyed before it handled the message).
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Starts (or restarts, for an id already running) a timer that delivers
// WM_TIMER with wParam = id every `elapseMs` milliseconds (0 counts as 1).
// Returns the id; 0 for an unknown handle or id 0.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs);
// Stops a timer; false when it was not running.
bool KillTimer(HWND hwnd, UINT_PTR id);

// Dispatches the calling thread's messages and due timers. Waits up to
// `timeout` for the first one when none is ready, then dispatches everything
// that is ready and returns the number dispatched. For waits in slices that
// must keep a dialog's timers running.
int PumpMessages(std::chrono::milliseconds timeout);

// Called by a modal loop whenever no message is ready; returns the time by
// which it wants to be called again (time_point::max(): only after the next
// message or timer).
using ModalIdleHook = std::function<std::chrono::steady_clock::time_point()>;

// Runs the calling thread's messages until EndModalLoop(hwnd, ...) or the
// window is destroyed; returns the result given to EndModalLoop (IDCANCEL
// when the window went away). Loops nest: an inner loop also serves the
// outer windows' messages and timers.
INT_PTR RunModalLoop(HWND hwnd, const ModalIdleHook& idle = {});
// Ends the modal loop of the window (also before it started: it then returns
// at once). Any thread. False for an unknown handle.
bool EndModalLoop(HWND hwnd, INT_PTR result);

}  // namespace compat
