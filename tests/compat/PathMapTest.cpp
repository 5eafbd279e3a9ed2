#include <gtest/gtest.h>

#include "compat/PathMap.h"
#include "testkit/TestRoot.h"

using namespace compat;

class PathMapTest : public testkit::TestRoot {};

TEST_F(PathMapTest, MapsDrivesUncAndNativePaths) {
  EXPECT_EQ(MapPath("C:\\Mox\\data\\x.ini"), Root() / "drive_c/Mox/data/x.ini");
  EXPECT_EQ(MapPath("d:/a/b"), Root() / "drive_d/a/b");
  EXPECT_EQ(MapPath("\\\\server\\share\\f.txt"), Root() / "unc/server/share/f.txt");
  EXPECT_EQ(MapPath("/usr/bin/env"), std::filesystem::path("/usr/bin/env"));
}

TEST_F(PathMapTest, DotDotNeverLeavesTheDrive) {
  EXPECT_EQ(MapPath("C:\\..\\..\\etc\\passwd"), Root() / "drive_c/etc/passwd");
  EXPECT_EQ(MapPath("C:\\a\\.\\b\\..\\c"), Root() / "drive_c/a/c");
}

TEST_F(PathMapTest, FindsExistingNamesWithoutRegardToCase) {
  std::filesystem::create_directories(Root() / "drive_c/Windows/Sub");
  testkit::WriteFileBytes(Root() / "drive_c/Windows/VDDS_MMI.INI", "x");
  EXPECT_EQ(MapPath("C:\\WINDOWS\\vdds_mmi.ini"), Root() / "drive_c/Windows/VDDS_MMI.INI");
  EXPECT_EQ(MapPath("c:\\windows\\SUB\\new.txt"), Root() / "drive_c/Windows/Sub/new.txt");
}

TEST_F(PathMapTest, NamesAreCp1252OutsideAndUtf8OnDisk) {
  EXPECT_EQ(MapPath("C:\\M\xFC" "ller"), Root() / "drive_c/Müller");
  EXPECT_EQ(UnmapPath(Root() / "drive_c/Müller/a.txt"), "C:\\M\xFC" "ller\\a.txt");
  EXPECT_EQ(UnmapPath(Root() / "drive_c"), "C:\\");
}

TEST(PathMapNames, CaseFoldingCoversLatin1Letters) {
  EXPECT_TRUE(NamesEqualNoCase("\xC4rger", "\xE4RGER"));
  EXPECT_FALSE(NamesEqualNoCase("\xD7", "\xF7"));  // multiply vs divide: not letters
}
