// The browser dialog's wait for the first page before the second navigation:
// real time, so it runs with the integration tests.
#include <gtest/gtest.h>

#include "testkit/WebRoot.h"
#include "web/diaIExplorer.h"

namespace {

using namespace std::chrono_literals;
using BrowserWaitTest = testkit::WebRoot;

// The dialog's whole wait for a first page that never completes (15 s).
constexpr std::chrono::milliseconds kWholeWait = CdiaIExplorer::kLoadWaitSteps * CdiaIExplorer::kLoadWaitStep;

// The time between the dialog's first and second navigation.
std::chrono::steady_clock::duration BetweenNavigations(const std::string& first, const std::string& second) {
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
  EXPECT_EQ(times.size(), 2u);
  return times.size() == 2 ? times[1] - times[0] : std::chrono::steady_clock::duration::max();
}

// The wait runs on deadlines of the real clock, so a busy machine can only
// make it longer, never shorter: the lower bound is exact. The upper bounds
// are far from what they tell apart (a wait without end; a wait for a page
// that has loaded), not from how long the machine takes.
TEST_F(BrowserWaitTest, APageThatNeverCompletesDelaysTheSecondNavigationByTheWholeWait) {
  std::string b = Page("b.htm", "<title>B</title>");
  const auto waited = BetweenNavigations("file:///C:/Mox/Seiten/fehlt.htm", b);
  EXPECT_GE(waited, kWholeWait);
  EXPECT_LT(waited, 3 * kWholeWait) << "the wait has its end";
  EXPECT_LT(BetweenNavigations(Page("a.htm", "<title>A</title>"), b), kWholeWait) << "a page that loads is not waited for";
}

}  // namespace
