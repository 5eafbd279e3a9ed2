/*
 * Connects a browser control's load and navigation events to a one-time load of an in-memory HTML
 * text, and diverts every other navigation to the shell.
 */
#include "web/WebBrowserEventsSink.h"

#include <cstring>

#include "web/ShellAddress.h"

CWebBrowserEventsSink::CWebBrowserEventsSink(CWebBrowser2* browser, const char* html)
    : m_pBrowser(browser), m_pszHTML(html) {
  if (!m_pBrowser) return;
  // Both lambdas capture this, so the destructor must remove them through these ids before the
  // sink goes away.
  m_completeListener = m_pBrowser->LoadCompleted.Add([this](const std::string& url) { DocumentComplete(m_pBrowser, url); });
  m_navigateListener = m_pBrowser->Navigating.Add(
      [this](CWPFWebBrowser::NavigationArgs& args) { BeforeNavigate2(args.url, &args.cancel); });
}

CWebBrowserEventsSink::~CWebBrowserEventsSink() {
  if (!m_pBrowser) return;
  m_pBrowser->LoadCompleted.Remove(m_completeListener);
  m_pBrowser->Navigating.Remove(m_navigateListener);
}

void CWebBrowserEventsSink::NavigateBlank() {
  if (m_pBrowser) (void)m_pBrowser->Navigate("about:blank");
}

void CWebBrowserEventsSink::DocumentComplete(CWebBrowser2* frame, const std::string& url) {
  // Without HTML text nothing is ever loaded and m_bLoaded stays false.
  if (m_bLoaded || !m_pszHTML) return;
  // Set first: loading the text completes a document again.
  m_bLoaded = true;
  // A completion reported for another frame still uses up the single load.
  if (frame == m_pBrowser) (void)LoadWebBrowserFromStream(m_pBrowser, std::string_view(m_pszHTML, std::strlen(m_pszHTML)));
}

HRESULT CWebBrowserEventsSink::LoadWebBrowserFromStream(CWebBrowser2* browser, std::string_view stream) {
  if (!browser || !browser->HasDocument()) return E_FAIL;
  return browser->LoadDocument(stream) ? S_OK : E_FAIL;
}

void CWebBrowserEventsSink::BeforeNavigate2(const std::string& url, bool* cancel) {
  // The blank page passes so NavigateBlank can reach it. The shell's result is ignored, so a
  // refused script address is simply cancelled.
  if (url == "about:blank") return;
  (void)web::OpenInShell(url);
  *cancel = true;
}
