#include <gtest/gtest.h>

#include "support/Clock.h"

using namespace support;

TEST(Clock, FixedNowIsReturnedAndCleared) {
  // A year the real clock never shows, so a clear that did not happen fails.
  ASSERT_TRUE(SetFixedNow("19990630235959"));
  EXPECT_EQ(Now().Text(), "19990630235959");
  EXPECT_EQ(Now().DateText(), "19990630");
  ClearFixedNow();
  EXPECT_GE(Now().year, 2024);
}

TEST(Clock, RejectsImpossibleTimesAndKeepsThePreviousOne) {
  ASSERT_TRUE(SetFixedNow("20240229120000"));  // leap day
  for (const char* bad : {"20230229120000", "20241301000000", "2024063", "2024063012000x", "20240630240000"})
    EXPECT_FALSE(SetFixedNow(bad)) << bad;
  EXPECT_EQ(Now().Text(), "20240229120000");
  ClearFixedNow();
}

TEST(Clock, DateOnlyTextMeansMidnight) {
  auto d = ParseDateTime("20250301");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Text(), "20250301000000");
}
