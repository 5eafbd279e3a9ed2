// The URL commands and the browser dialog, on a recording shell and scripted
// dialogs.
#include "moxfremd/MoxURL.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "compat/ModuleState.h"
#include "compat/Process.h"
#include "compat/Services.h"
#include "host/MoxStrings.h"
#include "testkit/WebRoot.h"
#include "web/diaIExplorer.h"

namespace {

using URLTest = testkit::WebRoot;

std::string Parse(const std::string& text, const std::string& prefix) {
  std::string url = "alt";
  MoxParseURL(text, prefix, url);
  return url;
}

TEST_F(URLTest, ParseTakesSchemesFilesAndThePrefix) {
  Page("a b.htm", "<title>x</title>");
  const std::string longName(260, 'x');
  struct Row {
    std::string text, prefix, url, why;
  } rows[] = {
      {"HTTPS://x.de/a b", "http://", "HTTPS://x.de/a b", "a text with a scheme stays as it is"},
      {"mailto:a@b.de", "", "mailto:a@b.de", "any scheme"},
      {"www.example.de", "http://", "http://www.example.de", "a host name gets the prefix"},
      {"www.example.de", "", "", "no prefix, no address"},
      {"C:\\Mox\\Seiten\\a b.htm", "", "file:///C:/Mox/Seiten/a%20b.htm", "an existing file: its canonical form"},
      {"c:/mox/seiten/A B.HTM", "", "file:///c:/mox/seiten/A%20B.HTM", "found without regard to case"},
      {"C:\\Mox\\Seiten\\fehlt.htm", "", "", "a missing file with no prefix: empty"},
      {"a b.htm", "C:\\Mox\\Seiten\\", "file:///C:/Mox/Seiten/a%20b.htm", "a folder as prefix"},
      {"C:\\Mox\\Seiten", "", "", "a folder is no file"},
      {"", "http://", "", "empty text: empty"},
      {"C:\\Mox\\" + longName, "", "", "too long for the parser's buffer"},
  };
  for (const auto& row : rows) EXPECT_EQ(Parse(row.text, row.prefix), row.url) << row.why;
}

TEST_F(URLTest, WebAndPdfAddressesGoToTheShellInAnyCase) {
  for (const char* address : {"http://x.de", "HTTP://X.DE/", "C:\\Mox\\Befund.PDF", "Https://x.de/a.pdf"}) {
    m_shell->calls.clear();
    EXPECT_TRUE(MoxShowURL(address, "", "")) << address;
    EXPECT_EQ(Opened(), (std::vector<std::string>{address}));
  }
  m_shell->calls.clear();
  EXPECT_TRUE(MoxShowURL("file:///C:/Mox/Seiten/B.pdf", "", ""));
  EXPECT_EQ(Opened(), (std::vector<std::string>{"C:\\Mox\\Seiten\\B.pdf"}));  // the file's path, for its type's program
  m_shell->failExecute = true;
  EXPECT_FALSE(MoxShowURL("http://x.de", "", ""));  // nothing could show it
}

// The dialog of the test with every navigation it makes recorded.
class RecordingExplorer : public CdiaIExplorer {
 public:
  using CdiaIExplorer::CdiaIExplorer;
  bool OnInitDialog() override {
    bool ok = CdiaIExplorer::OnInitDialog();
    Browser().Navigating.Add([this](CWPFWebBrowser::NavigationArgs& a) {
      navigations.push_back(a.url + (a.additionalText.empty() ? "" : " | " + a.additionalText));
      times.push_back(std::chrono::steady_clock::now());
    });
    return ok;
  }
  std::vector<std::string> navigations;
  std::vector<std::chrono::steady_clock::time_point> times;
};

TEST_F(URLTest, DialogShowsThePageTakesItsTitleAndKeepsWebLinksOut) {
  std::string a = Page("a.htm",
                       "<title>Befundhilfe</title><a href='http://x.de/info'>Info</a><a href='b.pdf'>PDF</a>"
                       "<a href='javascript:alert(1)'>JS</a><a href='b.htm' target='_blank'>B</a>");
  Page("b.htm", "<title>Seite B</title>");
  Driver().Click("Info").Click("PDF").Click("JS").Call([&](CWPFMoxDialog& d) {
    auto& dialog = static_cast<RecordingExplorer&>(d);
    EXPECT_EQ(dialog.GetWindowText(), "Befundhilfe");
    EXPECT_EQ(dialog.Browser().LocationURL(), a);
    EXPECT_TRUE(dialog.IsMaximized());
  });
  Driver().Click("B");
  RecordingExplorer dialog(a, "", "");
  EXPECT_EQ(dialog.DoModal(), compat::IDOK);
  EXPECT_TRUE(Driver().Errors().empty()) << Driver().Errors()[0];
  EXPECT_EQ(Opened(), (std::vector<std::string>{"http://x.de/info", "C:\\Mox\\Seiten\\b.pdf"}));
  EXPECT_EQ(dialog.GetWindowText(), "Seite B");
  EXPECT_EQ(dialog.navigations,
            (std::vector<std::string>{a, "http://x.de/info", "file:///C:/Mox/Seiten/b.pdf", "file:///C:/Mox/Seiten/b.htm"}));
}

TEST_F(URLTest, SecondAddressOnlyWithItsTextAfterTheFirstPage) {
  std::string a = Page("a.htm", "<title>A</title>");
  std::string b = Page("b.htm", "<title>B</title>");
  {
    RecordingExplorer dialog(a, b, "");  // no text: never navigated to
    EXPECT_EQ(dialog.DoModal(), compat::IDOK);
    EXPECT_EQ(dialog.navigations, (std::vector<std::string>{a}));
  }
  RecordingExplorer dialog(a, b, "Kopfzeile: 1");
  EXPECT_EQ(dialog.DoModal(), compat::IDOK);
  EXPECT_EQ(dialog.navigations, (std::vector<std::string>{a, b + " | Kopfzeile: 1"}));
  EXPECT_EQ(dialog.GetWindowText(), "B");
}

TEST_F(URLTest, RefusedAddressesEndTheDialogWithTwo) {
  for (const char* address : {"file:///etc/shadow", "javascript:alert(1)", "kein Ort"}) {
    RecordingExplorer dialog(address, "", "");
    EXPECT_EQ(dialog.DoModal(), 2) << address;
    EXPECT_FALSE(dialog.IsMaximized());
    EXPECT_FALSE(MoxShowURL(address, "", "")) << address;
  }
  EXPECT_TRUE(Opened().empty());
}

// A host with resources of its own keeps them current; the export switches
// to this library's for its dialog and texts and gives the host's back.
TEST_F(URLTest, TheBrowserExportUsesThisLibrarysResourcesAndRestoresTheHosts) {
  const std::string a = Page("a.htm", "<title>A</title>");
  const compat::HINSTANCE own = compat::CreateResourceModule("host");
  ASSERT_TRUE(compat::AddResourceString(own, 64010, "Text des Hosts"));
  ASSERT_TRUE(host::RegisterMoxString(64010, "Text der Bibliothek"));
  compat::AfxSetResourceHandle(own);
  std::string seen;
  Driver().Call([&](CWPFMoxDialog&) { seen = LoadMoxString(64010); });
  EXPECT_TRUE(MoxShowURL(a, "", ""));
  EXPECT_EQ(seen, "Text der Bibliothek");
  EXPECT_EQ(compat::AfxGetResourceHandle(), own);
  EXPECT_EQ(LoadMoxString(64010), "Text des Hosts");
  // Under the host's handle this library's dialog layout is not found.
  CdiaIExplorer dialog(a, "", "");
  EXPECT_EQ(dialog.DoModal(), -1);
  compat::AfxSetResourceHandle(nullptr);
  EXPECT_EQ(compat::AfxGetResourceHandle(), compat::LibraryResourceHandle());
}

// A dependency that throws ends the export with its failure value; nothing
// crosses into the caller, and the caller's resources are current again.
TEST_F(URLTest, AnExportWhoseDependencyThrowsReturnsItsFailureValue) {
  struct ThrowingShell : compat::IShellOpener {
    support::Result<std::shared_ptr<compat::IProcess>> Execute(const std::string&, const std::string&,
                                                               const std::string&, const std::string&) override {
      throw std::runtime_error("shell gone");
    }
  };
  compat::Services services = compat::CurrentServices();
  services.shell = std::make_shared<ThrowingShell>();
  compat::ScopedServices scope(services);
  const compat::HINSTANCE own = compat::CreateResourceModule("host");
  compat::AfxSetResourceHandle(own);
  EXPECT_FALSE(MoxShowURL("http://x.de", "", ""));
  EXPECT_EQ(compat::AfxGetResourceHandle(), own);
  EXPECT_NO_THROW(MoxParseAndShowURL("www.example.de", "http://"));
  compat::AfxSetResourceHandle(nullptr);
}

TEST_F(URLTest, ParseAndShowShowsOnlyWhatParses) {
  MoxParseAndShowURL("www.example.de", "");
  EXPECT_TRUE(Opened().empty());
  MoxParseAndShowURL("www.example.de", "http://");
  EXPECT_EQ(Opened(), (std::vector<std::string>{"http://www.example.de"}));
}

}  // namespace
