// The browser dialog's wait for the first page before the second navigation:
// real time, so it runs with the integration tests.
#include <gtest/gtest.h>

#include "testkit/WebRoot.h"
#include "web/diaIExplorer.h"

namespace {

using namespace std::chrono_literals;
using BrowserWaitTest = testkit::WebRoot;

// Seconds between the dialog's first and second navigation.
double SecondsBetweenNavigations(const std::string& first, const std::string& second) {
  std::vector<std::chrono::steady_clock::time_point> times;
  struct Dialog : CdiaIExplorer {
    Dialog(const std::string& a, const std::string& b, std::vector<std::chrono::steady_clock::time_point>& t)
        : CdiaIExplorer(a, b, "x"), times(t) {}
    bool OnInitDialog() override {
      CdiaIExplorer::OnInitDialog();
      Browser().Navigating.Add([this](CWPFWebBrowser::NavigationArgs&) { times.push_back(std::chrono::steady_clock::now()); });
      return true;
    }
    std::vector<std::chrono::steady_clock::time_point>& times;
  } dialog(first, second, times);
  EXPECT_EQ(dialog.DoModal(), compat::IDOK);
  if (times.size() != 2) return -1;
  return std::chrono::duration<double>(times[1] - times[0]).count();
}

TEST_F(BrowserWaitTest, APageThatNeverCompletesDelaysTheSecondNavigationByFifteenSeconds) {
  std::string b = Page("b.htm", "<title>B</title>");
  double waited = SecondsBetweenNavigations("file:///C:/Mox/Seiten/fehlt.htm", b);
  EXPECT_GE(waited, 15.0);
  EXPECT_LT(waited, 25.0);  // the wait has its end
  // A page that loads is not waited for.
  EXPECT_LT(SecondsBetweenNavigations(Page("a.htm", "<title>A</title>"), b), 5.0);
}

}  // namespace
