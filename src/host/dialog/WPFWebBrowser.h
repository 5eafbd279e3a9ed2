// The dialog framework's browser control, headless. It shows one document at
// a time and tells its listeners what a browser tells its host:
//
//  - Navigating (before every navigation, also the ones links start; a
//    listener may cancel it), NewWindow (a link that wants a window of its
//    own; cancellable; not cancelled, the link opens in this control),
//    LoadCompleted (a document has loaded; its address) and TitleChanged
//    (the document's title differs from the one before).
//  - It loads "about:blank", file URLs and HTML text given to the document
//    (the document's stream load). It never fetches from the network: any
//    other address is announced by Navigating and then, uncancelled, not
//    loaded (no LoadCompleted; LastNavigationError says why), as a browser
//    without a connection shows no page.
//  - A file URL is loaded only when it names a drive or share path of the
//    workstation root that the user can read: database-held files under the
//    data path from the store, other files from disk when they lie inside
//    the root after following links. Any other file URL, and any script
//    address ("javascript:", "vbscript:", "data:"), is refused: Navigate
//    answers AccessDenied and nothing is loaded (a script address, or a file
//    URL that names no drive or share, is not even announced).
//  - The user's click on a link (ClickLink, the dialog script's `click`)
//    follows its href against the page's base or address; an empty or "#"
//    link stays on the page; a script link is never followed.
//
// Texts are CP1252. Navigate's additional text travels with the navigation
// (NavigationArgs) the way request headers do; a file or blank page has no
// use for it.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/dialog/WPFControls.h"
#include "support/Result.h"
#include "xml/HtmlPage.h"

// An event of a control: listeners added and removed by number, called in
// the order they were added. A listener may add or remove listeners.
template <class... Args>
class CWPFEvent {
 public:
  int Add(std::function<void(Args...)> listener) {
    m_listeners[++m_last] = std::move(listener);
    return m_last;
  }
  void Remove(int id) { m_listeners.erase(id); }
  void Raise(Args... args) {
    auto listeners = m_listeners;
    for (auto& [id, listener] : listeners) listener(args...);
  }

 private:
  std::map<int, std::function<void(Args...)>> m_listeners;
  int m_last = 0;
};

class CWPFWebBrowser : public CWPFControl {
 public:
  struct NavigationArgs {
    std::string url;
    std::string additionalText;
    bool cancel = false;
  };

  CWPFWebBrowser() : CWPFControl(WPFControlKind::WebBrowser) {}

  CWPFEvent<NavigationArgs&> Navigating;
  CWPFEvent<NavigationArgs&> NewWindow;
  CWPFEvent<const std::string&> LoadCompleted;
  CWPFEvent<const std::string&> TitleChanged;

  // InvalidArgument when `url` is no absolute address (the framework's
  // navigation throws then); AccessDenied for a refused file or script
  // address. Ok otherwise, whether or not a document loaded.
  support::Status Navigate(const std::string& url, const std::string& additionalText = {});
  // Replaces the current document's content with `html` (CP1252 text); the
  // address stays. Unsupported when no document is shown yet.
  support::Status LoadDocument(std::string_view html);
  // Follows the first link whose collapsed text equals `text`; NotFound when
  // the page has none. A link the control refuses to follow leaves the page
  // as it is (LastNavigationError says why): the click itself happened.
  support::Status ClickLink(std::string_view text);

  bool HasDocument() const { return m_hasDocument; }
  const std::string& LocationURL() const { return m_location; }
  const std::string& DocumentTitle() const { return m_page.title; }
  const std::vector<xml::HtmlLink>& Links() const { return m_page.links; }
  // Why the last navigation loaded nothing (UTF-8); empty after a load.
  const std::string& LastNavigationError() const { return m_error; }

 private:
  support::Status Load(const std::string& url);
  void Show(const std::string& url, std::string_view bytes, const std::string& encoding);

  bool m_hasDocument = false;
  std::string m_location;
  xml::HtmlPage m_page;
  std::string m_error;
};
