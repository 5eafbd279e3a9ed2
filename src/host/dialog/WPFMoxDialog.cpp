/*
 * Runs a dialog's modal loop and routes names to its controls and handlers. DoModal creates a
 * message window whose procedure forwards to WindowProc, pushes it on the window stack, calls
 * OnInitDialog and runs the loop, asking the driver held at start for each step and enforcing a
 * cancel deadline for dialogs that close themselves; EndDialog stops that loop. Attach fills a
 * name-to-control map that FindControl and Controls read. Press looks a name up first among
 * AddHandler's handlers, then "OnSave", then a fixed table of framework members.
 */
#include "host/dialog/WPFMoxDialog.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "compat/ModuleState.h"
#include "host/HostServices.h"
#include "host/Trace.h"
#include "host/dialog/DialogDriver.h"
#include "host/dialog/WindowStack.h"

namespace {

using Handler = void (CWPFMoxDialog::*)();

// The framework's handlers by their names.
const std::map<std::string, Handler, std::less<>>& FrameworkHandlers() {
  // Built once on first use. The transparent std::less<> lets Press look names up by string_view
  // without building a std::string.
  static const std::map<std::string, Handler, std::less<>> handlers = {
      {"OnSaveAndExit", &CWPFMoxDialog::OnSaveAndExit},
      {"OnExit", &CWPFMoxDialog::OnExit},
      {"OnDelete", &CWPFMoxDialog::OnDelete},
      {"OnPrint", &CWPFMoxDialog::OnPrint},
      {"OnZoom", &CWPFMoxDialog::OnZoom},
      {"OnHelp", &CWPFMoxDialog::OnHelp},
      {"OnCTRL_A", &CWPFMoxDialog::OnCTRL_A}, {"OnCTRL_B", &CWPFMoxDialog::OnCTRL_B},
      {"OnCTRL_C", &CWPFMoxDialog::OnCTRL_C}, {"OnCTRL_D", &CWPFMoxDialog::OnCTRL_D},
      {"OnCTRL_E", &CWPFMoxDialog::OnCTRL_E}, {"OnCTRL_F", &CWPFMoxDialog::OnCTRL_F},
      {"OnCTRL_G", &CWPFMoxDialog::OnCTRL_G}, {"OnCTRL_H", &CWPFMoxDialog::OnCTRL_H},
      {"OnCTRL_I", &CWPFMoxDialog::OnCTRL_I}, {"OnCTRL_J", &CWPFMoxDialog::OnCTRL_J},
      {"OnCTRL_K", &CWPFMoxDialog::OnCTRL_K}, {"OnCTRL_L", &CWPFMoxDialog::OnCTRL_L},
      {"OnCTRL_M", &CWPFMoxDialog::OnCTRL_M}, {"OnCTRL_N", &CWPFMoxDialog::OnCTRL_N},
      {"OnCTRL_O", &CWPFMoxDialog::OnCTRL_O}, {"OnCTRL_P", &CWPFMoxDialog::OnCTRL_P},
      {"OnCTRL_Q", &CWPFMoxDialog::OnCTRL_Q}, {"OnCTRL_R", &CWPFMoxDialog::OnCTRL_R},
      {"OnCTRL_S", &CWPFMoxDialog::OnCTRL_S}, {"OnCTRL_T", &CWPFMoxDialog::OnCTRL_T},
      {"OnCTRL_U", &CWPFMoxDialog::OnCTRL_U}, {"OnCTRL_V", &CWPFMoxDialog::OnCTRL_V},
      {"OnCTRL_W", &CWPFMoxDialog::OnCTRL_W}, {"OnCTRL_X", &CWPFMoxDialog::OnCTRL_X},
      {"OnCTRL_Y", &CWPFMoxDialog::OnCTRL_Y},
  };
  return handlers;
}

}  // namespace

// m_hwnd stays null until DoModal, which is what IsRunning and the timer calls test.
CWPFMoxDialog::CWPFMoxDialog(std::string markupPath, compat::HWND parent)
    : m_markupPath(std::move(markupPath)), m_parent(parent) {}

// The controls are members of the derived dialog and are gone by now: not touched here.
CWPFMoxDialog::~CWPFMoxDialog() = default;

// Only '/' splits: a path without one, such as "diaWarten", is returned whole.
std::string CWPFMoxDialog::DialogName() const {
  auto slash = m_markupPath.rfind('/');
  return slash == std::string::npos ? m_markupPath : m_markupPath.substr(slash + 1);
}

compat::INT_PTR CWPFMoxDialog::DoModal() {
  // A non-null window means the loop already runs, so a nested DoModal on the same dialog is
  // refused instead of creating a second window.
  if (m_hwnd) return -1;
  // This library's layouts come from the current resource module, as a dialog
  // template does: under a host's handle they are not found. The host's
  // common dialogs ("host/...") are found under any.
  if (compat::IsLibraryDialog(m_markupPath) && !compat::FindDialogResource(compat::AfxGetResourceHandle(), m_markupPath)) {
    MOX_TRACE(1, "dialog", "%s: no such dialog in the current resources", m_markupPath.c_str());
    return -1;
  }
  // The procedure captures this, so the window must not outlive the dialog; DoModal destroys it
  // before returning.
  m_hwnd = compat::CreateMessageWindow(
      [this](compat::HWND, compat::UINT m, compat::WPARAM wp, compat::LPARAM lp) { return WindowProc(m, wp, lp); });
  CKtWindowStack::Push(m_hwnd);
  // Held for the whole run: a driver replaced meanwhile must outlive this loop.
  std::shared_ptr<host::IDialogDriver> driver = host::CurrentDialogDriver();
  // Zero for dialogs that do not close themselves, which turns the deadline off below.
  const std::chrono::milliseconds limit = ClosesItself() ? host::CurrentHost().waitLimit : std::chrono::milliseconds(0);
  OnInitDialog();
  using Clock = std::chrono::steady_clock;
  // With waitLimit 30 s the first cancel comes 30 s after OnInitDialog returns; with no limit the
  // deadline is time_point::max and never comes.
  Clock::time_point cancelAt = limit > limit.zero() ? Clock::now() + limit : Clock::time_point::max();
  compat::INT_PTR result = compat::RunModalLoop(m_hwnd, [&] {
    const auto now = Clock::now();
    // Hands the loop the earlier of the driver's time point and the deadline.
    if (now < cancelAt) return std::min(driver->Drive(*this), cancelAt);
    // The wait's time is up: the user's cancel, nothing else. Should the
    // dialog refuse it, the next comes after another time limit.
    cancelAt = now + limit;
    OnExit();
    return now;
  });
  // The stack entry goes before the window is destroyed, so the stack never holds a destroyed
  // handle; m_hwnd is cleared last, so IsRunning stays true until then.
  compat::HWND hwnd = m_hwnd;
  CKtWindowStack::Remove(hwnd);
  compat::DestroyWindow(hwnd);
  m_hwnd = nullptr;
  return result;
}

void CWPFMoxDialog::EndDialog(compat::INT_PTR result) {
  // Once DoModal has cleared m_hwnd this does nothing, so a late OnSaveAndExit or OnExit has no
  // effect.
  if (m_hwnd) compat::EndModalLoop(m_hwnd, result);
}

compat::UINT_PTR CWPFMoxDialog::SetTimer(compat::UINT_PTR id, compat::UINT elapseMs) {
  // Without a window no timer can exist, so 0 is returned and nothing is created.
  return m_hwnd ? compat::SetTimer(m_hwnd, id, elapseMs) : 0;
}

bool CWPFMoxDialog::KillTimer(compat::UINT_PTR id) { return m_hwnd && compat::KillTimer(m_hwnd, id); }

void CWPFMoxDialog::Attach(CWPFControl& control, std::string name) {
  auto it = m_controls.find(name);
  // The control that had this name stops pointing at this dialog; its own name is left as it was.
  if (it != m_controls.end()) it->second->m_dialog = nullptr;
  control.m_name = name;
  control.m_dialog = this;
  m_controls[std::move(name)] = &control;
}

CWPFControl* CWPFMoxDialog::FindControl(std::string_view name) const {
  auto it = m_controls.find(name);
  return it == m_controls.end() ? nullptr : it->second;
}

// In name order (the map's order), not in the order of Attach.
std::vector<CWPFControl*> CWPFMoxDialog::Controls() const {
  std::vector<CWPFControl*> out;
  for (const auto& [name, control] : m_controls) out.push_back(control);
  return out;
}

void CWPFMoxDialog::AddHandler(std::string name, std::function<void()> handler) {
  // A handler under a name already taken replaces it; because Press searches these first,
  // AddHandler("OnExit", ...) also overrides the framework's OnExit for Press.
  m_handlers[std::move(name)] = std::move(handler);
}

support::Status CWPFMoxDialog::Press(std::string_view handler) {
  if (auto it = m_handlers.find(handler); it != m_handlers.end()) {
    auto fn = it->second;  // the handler may replace itself
    fn();
    return {};
  }
  // OnSave returns bool, so it cannot sit in the table of void() members and is checked on its
  // own.
  if (handler == "OnSave") {
    OnSave();
    return {};
  }
  const auto& framework = FrameworkHandlers();
  if (auto it = framework.find(handler); it != framework.end()) {
    (this->*(it->second))();
    return {};
  }
  return support::MakeError(support::Errc::NotFound,
                            "dialog " + DialogName() + " has no handler '" + std::string(handler) + "'");
}

void CWPFMoxDialog::OnSaveAndExit() {
  // When OnSave returns false the dialog stays open and nothing else happens.
  if (OnSave()) EndDialog(compat::IDOK);
}

void CWPFMoxDialog::OnExit() { EndDialog(compat::IDCANCEL); }

// WM_TIMER carries the timer id in wParam; WM_CLOSE is treated as the user's cancel through the
// overridable OnExit; WM_DESTROY is swallowed; anything else goes to OnMessage.
compat::LRESULT CWPFMoxDialog::WindowProc(compat::UINT message, compat::WPARAM wParam, compat::LPARAM lParam) {
  switch (message) {
    case compat::WM_TIMER:
      OnTimer(wParam);
      return 0;
    case compat::WM_CLOSE:
      OnExit();
      return 0;
    case compat::WM_DESTROY:
      return 0;
    default:
      return OnMessage(message, wParam, lParam);
  }
}
