// The headless browser control and the event sink that shows an HTML text
// held in memory.
#include <gtest/gtest.h>

#include "host/dialog/DialogDriver.h"
#include "host/dialog/WPFWebBrowser.h"
#include "web/WebBrowserEventsSink.h"
#include "testkit/WebRoot.h"

namespace {

class BrowserControlTest : public testkit::WebRoot {
 protected:
  // Every event of the control as one line.
  void Record() {
    m_browser.Navigating.Add([this](CWPFWebBrowser::NavigationArgs& a) { events.push_back("navigating " + a.url); });
    m_browser.NewWindow.Add([this](CWPFWebBrowser::NavigationArgs& a) { events.push_back("new-window " + a.url); });
    m_browser.LoadCompleted.Add([this](const std::string& url) { events.push_back("loaded " + url); });
    m_browser.TitleChanged.Add([this](const std::string& t) { events.push_back("title " + t); });
  }
  CWPFWebBrowser m_browser;
  std::vector<std::string> events;
};

TEST_F(BrowserControlTest, LoadsFilesAndBlankAndReportsTitleAndCompletion) {
  std::string url = Page("a.htm", "<html><head><title> Erste\n Seite </title></head><body>x</body></html>");
  Record();
  ASSERT_TRUE(m_browser.Navigate(url));
  ASSERT_TRUE(m_browser.Navigate("about:blank"));
  EXPECT_EQ(events, (std::vector<std::string>{"navigating " + url, "title Erste Seite", "loaded " + url,
                                              "navigating about:blank", "title ", "loaded about:blank"}));
  EXPECT_EQ(m_browser.LocationURL(), "about:blank");
}

TEST_F(BrowserControlTest, FetchesNothingAndOpensNoFileOutsideTheWorkstation) {
  Record();
  ASSERT_TRUE(m_browser.Navigate("http://example.de/"));  // announced, never loaded
  EXPECT_FALSE(m_browser.HasDocument());
  EXPECT_NE(m_browser.LastNavigationError().find("does not fetch"), std::string::npos);
  ASSERT_TRUE(m_browser.Navigate("file:///C:/Mox/Seiten/fehlt.htm"));  // missing: no completion
  EXPECT_FALSE(m_browser.HasDocument());

  std::filesystem::create_symlink("/etc", Native("C:\\Mox\\Seiten\\etc"));
  for (const char* refused : {"file:///etc/passwd", "file:///C:/Mox/Seiten/etc/passwd", "javascript:alert(1)",
                              "data:text/html,<title>x</title>"}) {
    auto st = m_browser.Navigate(refused);
    ASSERT_FALSE(st.ok()) << refused;
    EXPECT_EQ(st.error().code, support::Errc::AccessDenied) << refused;
  }
  EXPECT_EQ(m_browser.Navigate("Seiten\\a.htm").error().code, support::Errc::InvalidArgument);
  EXPECT_FALSE(m_browser.HasDocument());
  EXPECT_EQ(events, (std::vector<std::string>{"navigating http://example.de/", "navigating file:///C:/Mox/Seiten/fehlt.htm",
                                              "navigating file:///C:/Mox/Seiten/etc/passwd"}));
}

TEST_F(BrowserControlTest, LinksFollowTheirTargetsAndScriptLinksNothing) {
  std::string url = Page("a.htm",
                         "<title>A</title><a href='unter/b.htm'>Weiter  zu\nB</a>"
                         "<a href=' JAVA\tSCRIPT:alert(1)'>Skript</a><a href='#oben'>Oben</a>"
                         "<a href='../../../etc/passwd'>Raus</a><a target='_blank' href='unter/b.htm'>Neu</a>");
  std::filesystem::create_directories(Native("C:\\Mox\\Seiten\\unter"));
  Page("unter/b.htm", "<title>B</title>");
  ASSERT_TRUE(m_browser.Navigate(url));
  Record();
  for (const char* stay : {"Skript", "Oben", "Raus"}) {
    auto st = m_browser.ClickLink(stay);
    ASSERT_TRUE(st.ok()) << stay << ": " << st.error().message;
    EXPECT_EQ(m_browser.LocationURL(), url) << stay;
  }
  EXPECT_EQ(m_browser.ClickLink("Gibt es nicht").error().code, support::Errc::NotFound);
  ASSERT_TRUE(m_browser.ClickLink("Weiter zu B"));  // text collapsed as shown
  const std::string b = "file:///C:/Mox/Seiten/unter/b.htm";
  EXPECT_EQ(events, (std::vector<std::string>{"navigating " + b, "title B", "loaded " + b}));
  // A link for a window of its own, not cancelled, opens here.
  ASSERT_TRUE(m_browser.Navigate(url));
  events.clear();
  ASSERT_TRUE(m_browser.ClickLink("Neu"));
  EXPECT_EQ(events, (std::vector<std::string>{"new-window " + b, "navigating " + b, "title B", "loaded " + b}));
}

TEST_F(BrowserControlTest, SinkShowsTheTextAndSendsLinksToTheShell) {
  const char* html = "<html><head><title>Hinweis</title></head><body>"
                     "<a href='http://hilfe.example.de/a'>Hilfe</a><a href='javascript:x()'>JS</a>"
                     "<a target='_blank' href='HTTPS://x.de'>Neu</a></body></html>";
  CWebBrowserEventsSink sink(&m_browser, html);
  Record();
  sink.NavigateBlank();
  EXPECT_TRUE(sink.IsLoaded());
  EXPECT_EQ(m_browser.DocumentTitle(), "Hinweis");
  for (const char* link : {"Hilfe", "JS", "Neu"}) ASSERT_TRUE(m_browser.ClickLink(link));
  EXPECT_EQ(Opened(), (std::vector<std::string>{"http://hilfe.example.de/a", "https://x.de"}));
  EXPECT_EQ(m_browser.LocationURL(), "about:blank");
  EXPECT_EQ(m_browser.DocumentTitle(), "Hinweis");

  // A later blank page is not sent to the shell and does not load the text again.
  events.clear();
  ASSERT_TRUE(m_browser.Navigate("about:blank"));
  EXPECT_EQ(m_browser.DocumentTitle(), "");
  EXPECT_EQ(Opened().size(), 2u);
}

TEST_F(BrowserControlTest, SinkWithoutTextOrAfterItsEndDoesNothing) {
  {
    CWebBrowserEventsSink sink(&m_browser, nullptr);
    sink.NavigateBlank();
    EXPECT_FALSE(sink.IsLoaded());
  }
  // The sink has gone: navigations are the control's own again.
  Page("a.htm", "<title>A</title>");
  ASSERT_TRUE(m_browser.Navigate("file:///C:/Mox/Seiten/a.htm"));
  EXPECT_EQ(m_browser.DocumentTitle(), "A");
  EXPECT_TRUE(Opened().empty());
}

TEST(DialogScriptClickTest, ParsesTheLinkText) {
  auto actions = host::ParseDialogScript("click  Mehr   Infos \nclick\n");
  ASSERT_FALSE(actions.ok());
  EXPECT_NE(actions.error().message.find("line 2"), std::string::npos);
  auto one = host::ParseDialogScript("click Mehr   Infos\n");
  ASSERT_TRUE(one.ok());
  ASSERT_EQ(one->size(), 1u);
  EXPECT_EQ((*one)[0].kind, host::DialogAction::Kind::Click);
  EXPECT_EQ((*one)[0].text, "Mehr Infos");
}

}  // namespace
