/*
 * Runs the browser dialog. Initialisation wires the control's events and posts a private message;
 * the handler of that message performs the one or two navigations once the modal loop runs. Load
 * completion sets a flag that the wait for the first page polls.
 */
#include "web/diaIExplorer.h"

#include "compat/Window.h"
#include "web/ShellAddress.h"

namespace {
// A private message id, used only to defer the first navigation.
constexpr compat::UINT kContentRendered = compat::WM_USER + 1;
}

CdiaIExplorer::CdiaIExplorer(std::string url, std::string secondUrl, std::string secondUrlText)
    : CWPFMoxDialog("moxfremd/diaIExplorer"),
      m_strURL(std::move(url)),
      m_strURL2(std::move(secondUrl)),
      m_strURL2Text(std::move(secondUrlText)) {}

bool CdiaIExplorer::OnInitDialog() {
  Attach(m_Explorer, "EXPLORER1");
  // Any completion sets the flag, including one for a later page.
  m_Explorer.LoadCompleted.Add([this](const std::string&) { m_bLoaded = true; });
  m_Explorer.Navigating.Add([this](CWPFWebBrowser::NavigationArgs& args) { KeepExternalOut(args); });
  m_Explorer.NewWindow.Add([this](CWPFWebBrowser::NavigationArgs& args) { KeepExternalOut(args); });
  m_Explorer.TitleChanged.Add([this](const std::string& title) { SetWindowText(title); });
  compat::PostMessage(GetSafeHwnd(), kContentRendered, 0, 0);
  return true;
}

compat::LRESULT CdiaIExplorer::OnMessage(compat::UINT message, compat::WPARAM wParam, compat::LPARAM lParam) {
  if (message == kContentRendered) OnContentRendered();
  // Every message gets 0, its own or not.
  return 0;
}

void CdiaIExplorer::OnContentRendered() {
  if (!m_Explorer.Navigate(m_strURL, "")) {
    EndDialog(2);
    return;
  }
  if (!m_strURL2.empty() && !m_strURL2Text.empty()) {
    // A first page that never loads cannot hold the dialog: after the deadline the second
    // navigation goes ahead anyway.
    WaitForFirstPage();
    if (!m_Explorer.Navigate(m_strURL2, m_strURL2Text)) {
      EndDialog(2);
      return;
    }
  }
  // Reached only when every requested navigation was accepted.
  m_bMaximized = true;
}

void CdiaIExplorer::WaitForFirstPage() {
  // One deadline for the whole wait: messages dispatched on the way do not
  // shorten it, and the time left is rounded up so the wait never ends early.
  const auto end = std::chrono::steady_clock::now() + kLoadWaitSteps * kLoadWaitStep;
  while (!m_bLoaded) {
    // With 3.2 ms left, ceil gives 4 ms rather than 3, so the pump is never given less than
    // remains. A zero or negative rest ends the wait, loaded or not.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds::zero()) break;
    compat::PumpMessages(left);
  }
}

void CdiaIExplorer::KeepExternalOut(CWPFWebBrowser::NavigationArgs& args) {
  // Any other address navigates inside the control as usual.
  if (!web::IsShellAddress(args.url)) return;
  (void)web::OpenInShell(args.url);
  args.cancel = true;
}
