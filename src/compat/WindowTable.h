// Top-level windows of every program on the machine: the part of the window
// manager that lets one program find another's window by class or title and
// bring it to the front (FindWindow, EnumWindows, SetForegroundWindow).
//
// Programs register their top-level windows in a table kept under the
// workstation root (<root>/windows.txt), one window a line with its handle,
// owning process (id and start time), class and title; the foreground window
// is kept there too. Every change is made under the named lock "~windows" and
// written atomically, so any process of the root sees a whole table.
//
// A window belongs to its process: once the process has ended (also when it
// never unregistered, or its id was reused since) the window is gone for
// every function here, and the next change drops it from the file.
//
// Handles are numbers from 0x40000000 on, apart from the message windows of
// Window.h (which count from 0x10000 within one process); a handle is never
// given twice in one table. Texts are CP1252; class names and titles compare
// without regard to case, as Windows compares them.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "compat/Window.h"
#include "support/Result.h"

namespace compat {

class IProcess;

struct TopLevelWindow {
  HWND hwnd = nullptr;
  int processId = 0;
  std::string className;
  std::string title;
};

// Registers a top-level window of the calling process. Class and title may
// hold any bytes (tabs and line breaks included). An error when the table
// cannot be locked, read or written.
support::Result<HWND> CreateTopLevelWindow(std::string_view className, std::string_view title);
// Removes the window; false when it is unknown or not the calling process's.
bool DestroyTopLevelWindow(HWND hwnd);
// Changes the title of a window of the calling process; false otherwise.
bool SetTopLevelWindowText(HWND hwnd, std::string_view title);

// The windows of running processes, in the order they were created.
std::vector<TopLevelWindow> ListTopLevelWindows();

// EnumWindows: calls `proc` for every window of a running process, in
// creation order, until it returns false. False when it was stopped so.
bool EnumWindows(const std::function<bool(HWND)>& proc);
// FindWindow: the first window whose class and title equal the given ones
// (null or a null pointer: any); null when there is none.
HWND FindWindow(const char* className, const char* windowName);
// The title of a window; empty for an unknown or ended one.
std::string GetWindowText(HWND hwnd);
// The owning process of a window; 0 for an unknown or ended one.
int GetWindowProcessId(HWND hwnd);

// Makes the window the foreground window; false for an unknown or ended one.
bool SetForegroundWindow(HWND hwnd);
// The foreground window; null when there is none or its process has ended.
HWND GetForegroundWindow();

// WaitForInputIdle: a program is ready for input once it has a top-level
// window. True when the process has one within `timeout`; false when it ends
// before or the time runs out. The table is looked at every 20 ms.
bool WaitForInputIdle(IProcess& process, std::chrono::milliseconds timeout);

}  // namespace compat
