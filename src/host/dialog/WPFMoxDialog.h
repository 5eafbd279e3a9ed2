// The base of this library's dialogs. A dialog is constructed with its markup
// path ("moxfremd/" + the dialog's name) and its parent window, binds its
// controls by name in OnInitDialog and reacts in the framework handlers. Its
// logic belongs to this library; who works it is the host's dialog driver
// (host/dialog/DialogDriver.h): the user, a test script or the CLI's script.
//
// DoModal creates the dialog's window, puts it on the window stack, calls
// OnInitDialog and runs the modal loop (messages, timers, the driver) until
// EndDialog. Timers and posted messages reach OnTimer and OnMessage in the
// dialog's thread. A dialog that closes itself gets the host's time limit for
// waits (host::HostServices::waitLimit): when it is up, DoModal calls OnExit,
// exactly what the user's cancel does.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "compat/Window.h"
#include "host/dialog/WPFControls.h"
#include "support/Result.h"

class CWPFMoxDialog {
 public:
  // The markup assembly every dialog of this library lives in.
  static constexpr const char* kAssembly = "moxwpfcs";

  CWPFMoxDialog(std::string markupPath, compat::HWND parent = nullptr);
  virtual ~CWPFMoxDialog();
  CWPFMoxDialog(const CWPFMoxDialog&) = delete;
  CWPFMoxDialog& operator=(const CWPFMoxDialog&) = delete;

  const std::string& MarkupPath() const { return m_markupPath; }  // "moxfremd/diaWarten"
  // The name after the last '/': "diaWarten".
  std::string DialogName() const;
  compat::HWND GetParent() const { return m_parent; }
  // The dialog's window while it runs; null before and after.
  compat::HWND GetSafeHwnd() const { return m_hwnd; }

  // Runs the dialog; returns the value given to EndDialog (compat::IDOK,
  // compat::IDCANCEL or the dialog's own), or -1 when it is already running
  // or the current resource module (compat/ModuleState.h) has no layout of
  // this markup path.
  compat::INT_PTR DoModal();
  // Ends the modal loop once the current handler returns. Ignored when the
  // dialog does not run.
  void EndDialog(compat::INT_PTR result);
  bool IsRunning() const { return m_hwnd != nullptr; }

  // Title and the topmost placement (kept for the look; no logic depends on it).
  void SetWindowText(std::string title) { m_title = std::move(title); }
  const std::string& GetWindowText() const { return m_title; }
  void SetTopmost(bool topmost) { m_topmost = topmost; }
  bool IsTopmost() const { return m_topmost; }

  // Timers of the dialog's window (see compat::SetTimer). 0 / false when the
  // dialog does not run.
  compat::UINT_PTR SetTimer(compat::UINT_PTR id, compat::UINT elapseMs);
  bool KillTimer(compat::UINT_PTR id);

  // Binds a control (a member of the derived dialog) to the markup element
  // `name`. A second control with the same name replaces the first.
  void Attach(CWPFControl& control, std::string name);
  // The control bound to `name` (exact spelling), or null.
  CWPFControl* FindControl(std::string_view name) const;
  std::vector<CWPFControl*> Controls() const;

  // Registers a command of the dialog's own (a button beyond the framework's
  // handlers); Press finds it by name.
  void AddHandler(std::string name, std::function<void()> handler);
  // Runs a handler by name: "OnSave", "OnSaveAndExit", "OnExit", "OnDelete",
  // "OnPrint", "OnZoom", "OnHelp", "OnCTRL_A".."OnCTRL_Y", or one added with
  // AddHandler. NotFound for any other name.
  support::Status Press(std::string_view handler);
  // The driver tells the dialog that the user changed a control.
  void UserChanged(CWPFControl& control) { OnControlChanged(control); }

  // The framework handlers. OnInitDialog binds controls and fills them; its
  // result is kept but does not stop the dialog (as in the host's framework).
  virtual bool OnInitDialog() { return true; }
  // Stores the dialog's data; false keeps the dialog open.
  virtual bool OnSave() { return true; }
  // OnSave, and on success EndDialog(IDOK).
  virtual void OnSaveAndExit();
  // EndDialog(IDCANCEL).
  virtual void OnExit();
  virtual void OnDelete() {}
  virtual void OnPrint() {}
  virtual void OnZoom() {}
  virtual void OnHelp() {}
  virtual void OnCTRL_A() {}
  virtual void OnCTRL_B() {}
  virtual void OnCTRL_C() {}
  virtual void OnCTRL_D() {}
  virtual void OnCTRL_E() {}
  virtual void OnCTRL_F() {}
  virtual void OnCTRL_G() {}
  virtual void OnCTRL_H() {}
  virtual void OnCTRL_I() {}
  virtual void OnCTRL_J() {}
  virtual void OnCTRL_K() {}
  virtual void OnCTRL_L() {}
  virtual void OnCTRL_M() {}
  virtual void OnCTRL_N() {}
  virtual void OnCTRL_O() {}
  virtual void OnCTRL_P() {}
  virtual void OnCTRL_Q() {}
  virtual void OnCTRL_R() {}
  virtual void OnCTRL_S() {}
  virtual void OnCTRL_T() {}
  virtual void OnCTRL_U() {}
  virtual void OnCTRL_V() {}
  virtual void OnCTRL_W() {}
  virtual void OnCTRL_X() {}
  virtual void OnCTRL_Y() {}
  virtual void OnTimer(compat::UINT_PTR id) {}
  // Any other message posted or sent to the dialog's window (for example the
  // platform connector's 1920).
  virtual compat::LRESULT OnMessage(compat::UINT message, compat::WPARAM wParam, compat::LPARAM lParam) { return 0; }
  virtual void OnControlChanged(CWPFControl& control) {}
  // True for a dialog that ends itself (a wait dialog): a driver with nothing
  // more to do leaves it running instead of confirming it, and the host's
  // time limit for waits applies to it.
  virtual bool ClosesItself() const { return false; }

 private:
  compat::LRESULT WindowProc(compat::UINT message, compat::WPARAM wParam, compat::LPARAM lParam);

  std::string m_markupPath;
  compat::HWND m_parent;
  compat::HWND m_hwnd = nullptr;
  std::string m_title;
  bool m_topmost = false;
  std::map<std::string, CWPFControl*, std::less<>> m_controls;
  std::map<std::string, std::function<void()>, std::less<>> m_handlers;
};
