/*
 * Checks MapPath, which puts drive paths under drive_<letter> and server shares under unc below
 * the test root and leaves native absolute paths alone. It keeps ".." from climbing past a drive
 * or share, reuses existing names whatever their case, and stores CP1252 names as UTF-8. UnmapPath
 * goes back the other way.
 */
#include <gtest/gtest.h>

#include "compat/PathMap.h"
#include "compat/Profile.h"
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
  // ".." at the drive root stays at the drive root.
  EXPECT_EQ(MapPath("C:\\..\\..\\etc\\passwd"), Root() / "drive_c/etc/passwd");
  EXPECT_EQ(MapPath("C:\\a\\.\\b\\..\\c"), Root() / "drive_c/a/c");
}

// Server and share are resolved like every other component, and the path
// ends where the system calls would end it.
TEST_F(PathMapTest, NoDriveOrSharePathLeavesTheRoot) {
  using namespace std::string_literals;
  const struct {
    std::string in;
    const char* out;
  } rows[] = {
      {"\\\\..\\..\\secret.ini", "unc/secret.ini"},
      {"//../../secret.ini", "unc/secret.ini"},
      {"\\\\.\\..\\x", "unc/x"},
      {"\\\\srv\\..\\..\\x", "unc/srv/x"},
      {"\\\\srv\\share\\..\\..\\x", "unc/srv/share/x"},  // ".." stops at the share
      {"\\\\srv\\share\\a\\..\\b", "unc/srv/share/b"},
      {"C:..\\..\\x", "drive_c/x"},
      {"\\..\\..\\x", "drive_c/x"},
      {"C:\\a.ini\0\\..\\..\\x"s, "drive_c/a.ini"},
  };
  // A server or share of "." or ".." is resolved away rather than kept as a name. A drive-relative
  // "C:" path or a rooted path without a drive lands on drive_c.
  for (const auto& row : rows) EXPECT_EQ(MapPath(row.in), Root() / row.out) << row.in;

  // Written through the profile functions: below the root, never beside it.
  const std::string name = "beside-" + Root().filename().string() + ".ini";
  std::filesystem::create_directories(Root() / "unc");
  ASSERT_TRUE(WritePrivateProfileString("s", "k", "v", ("\\\\..\\..\\" + name).c_str()));
  EXPECT_TRUE(std::filesystem::exists(Root() / "unc" / name));
  EXPECT_FALSE(std::filesystem::exists(Root().parent_path() / name));
  std::filesystem::remove(Root().parent_path() / name);
}

TEST_F(PathMapTest, FindsExistingNamesWithoutRegardToCase) {
  std::filesystem::create_directories(Root() / "drive_c/Windows/Sub");
  testkit::WriteFileBytes(Root() / "drive_c/Windows/VDDS_MMI.INI", "x");
  EXPECT_EQ(MapPath("C:\\WINDOWS\\vdds_mmi.ini"), Root() / "drive_c/Windows/VDDS_MMI.INI");
  // Existing folders are matched in their on-disk case, while a new final name keeps the case it
  // was given.
  EXPECT_EQ(MapPath("c:\\windows\\SUB\\new.txt"), Root() / "drive_c/Windows/Sub/new.txt");
}

TEST_F(PathMapTest, NamesAreCp1252OutsideAndUtf8OnDisk) {
  EXPECT_EQ(MapPath("C:\\M\xFC" "ller"), Root() / "drive_c/Müller");
  EXPECT_EQ(UnmapPath(Root() / "drive_c/Müller/a.txt"), "C:\\M\xFC" "ller\\a.txt");
  // The drive folder itself unmaps to the drive root with its trailing backslash.
  EXPECT_EQ(UnmapPath(Root() / "drive_c"), "C:\\");
}

TEST(PathMapNames, CaseFoldingCoversLatin1Letters) {
  // Folding works in both directions between upper- and lower-case Latin-1 letters.
  EXPECT_TRUE(NamesEqualNoCase("\xC4rger", "\xE4RGER"));
  EXPECT_FALSE(NamesEqualNoCase("\xD7", "\xF7"));  // multiply vs divide: not letters
}
