// The browser dialog (markup "moxfremd/diaIExplorer"): shows an address in
// the browser control "EXPLORER1", can follow with a second navigation once
// the first page has loaded, keeps web addresses and PDF files out of the
// control by handing them to the shell, and takes the page's title as its own.
//
// Once its content is there (a message it posts to itself from
// OnInitDialog, so the modal loop runs first) it navigates to the address.
// With a second address and a text for it, it waits for the first page in
// steps of 10 ms (at most 1500, i.e. 15 s; the dialog's messages and timers
// run meanwhile), then navigates to the second address with its text, loaded
// or not. A navigation the control refuses ends the dialog with 2; otherwise
// the dialog shows maximised.
#pragma once
#include <chrono>
#include <string>

#include "host/dialog/WPFMoxDialog.h"
#include "host/dialog/WPFWebBrowser.h"

class CdiaIExplorer : public CWPFMoxDialog {
 public:
  static constexpr std::chrono::milliseconds kLoadWaitStep{10};
  static constexpr int kLoadWaitSteps = 1500;

  CdiaIExplorer(std::string url, std::string secondUrl, std::string secondUrlText);

  bool OnInitDialog() override;
  compat::LRESULT OnMessage(compat::UINT message, compat::WPARAM wParam, compat::LPARAM lParam) override;

  CWPFWebBrowser& Browser() { return m_Explorer; }
  bool IsLoaded() const { return m_bLoaded; }
  bool IsMaximized() const { return m_bMaximized; }

 private:
  void OnContentRendered();
  void WaitForFirstPage();
  // Navigation and new window alike: web addresses and PDF files go to the
  // shell and the control's own navigation is cancelled.
  void KeepExternalOut(CWPFWebBrowser::NavigationArgs& args);

  CWPFWebBrowser m_Explorer;
  std::string m_strURL;
  std::string m_strURL2;
  std::string m_strURL2Text;
  bool m_bLoaded = false;
  bool m_bMaximized = false;
};
