// The steps of `moxfremd init`: a number names one step only.
#include <gtest/gtest.h>

#include "compat/RootSetup.h"

namespace {

// The second registration returns false yet is kept for the report: SetUpRoot names both steps and
// runs neither. The step is removed before the asserts, so a failure cannot leave it registered
// for other tests.
TEST(RootSetup, ANumberTakenTwiceIsRefusedAndStopsTheSetUpBeforeAnyStep) {
  constexpr int kOrder = 99901;
  int runs = 0;
  auto step = [&](const compat::RootSetupOptions&) -> support::Status {
    ++runs;
    return {};
  };
  EXPECT_TRUE(compat::RegisterRootSetupStep(kOrder, "first", step));
  EXPECT_FALSE(compat::RegisterRootSetupStep(kOrder, "second", step));
  const support::Status st = compat::SetUpRoot({});
  compat::RemoveRootSetupStep(kOrder);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message, "two set-up steps with number 99901: first, second");
  EXPECT_EQ(runs, 0);
}

}  // namespace
