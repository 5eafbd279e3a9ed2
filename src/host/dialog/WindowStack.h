// The host's window stack: the windows of the suite in the order they were
// opened, the topmost last. A modal dialog is pushed while its loop runs, so
// a dialog can tell whether another window (a message box, a nested dialog)
// lies over it before it closes itself.
#pragma once
#include "compat/Window.h"

class CKtWindowStack {
 public:
  // The topmost window; null when the stack is empty.
  static compat::HWND Top();
  static void Push(compat::HWND hwnd);
  // Removes the window wherever it stands; harmless when absent.
  static void Remove(compat::HWND hwnd);
  static bool Contains(compat::HWND hwnd);
};
