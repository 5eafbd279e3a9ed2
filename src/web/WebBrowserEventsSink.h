// Lets a browser control show an HTML text held in memory and sends every
// link the user follows to the shell (the desktop's browser) instead of
// navigating inside the control.
//
// Use: construct with the control and the text, call NavigateBlank(). The
// blank page's completion (the first DocumentComplete) loads the text into
// the document, once; from then on every navigation but "about:blank" is
// cancelled and its address opened by the shell (script addresses are not
// opened at all, see web/ShellAddress.h). The sink owns neither the control
// nor the text; it listens to the control from construction to destruction.
#pragma once
#include <string>
#include <string_view>

#include "compat/HResult.h"
#include "host/dialog/WPFWebBrowser.h"

// The host's browser control serves where the system embeds the ActiveX one.
using CWebBrowser2 = CWPFWebBrowser;

class CWebBrowserEventsSink {
 public:
  CWebBrowserEventsSink(CWebBrowser2* browser, const char* html);
  ~CWebBrowserEventsSink();
  CWebBrowserEventsSink(const CWebBrowserEventsSink&) = delete;
  CWebBrowserEventsSink& operator=(const CWebBrowserEventsSink&) = delete;

  // Navigates the control to "about:blank" (nothing without a control).
  void NavigateBlank();

  // The control's events.
  void DocumentComplete(CWebBrowser2* frame, const std::string& url);
  void BeforeNavigate2(const std::string& url, bool* cancel);

  bool IsLoaded() const { return m_bLoaded; }

 protected:
  // Initialises the control's document anew and loads it from `stream`;
  // E_FAIL when the control has no document.
  HRESULT LoadWebBrowserFromStream(CWebBrowser2* browser, std::string_view stream);

 private:
  CWebBrowser2* m_pBrowser;
  const char* m_pszHTML;
  bool m_bLoaded = false;
  int m_completeListener = 0;
  int m_navigateListener = 0;
};
