// Where the library finds its data and plug-ins: beside its own file in the
// build tree (laid out as installed), or where the environment says.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "compat/InstallDirs.h"
#include "testkit/ScopedEnv.h"

namespace {

namespace fs = std::filesystem;

using testkit::ScopedEnv;

TEST(InstallDirs, DataAndPluginsAreFoundBesideTheLibrary) {
  const fs::path lib = compat::LibraryFile();
  ASSERT_TRUE(lib.is_absolute()) << lib;
  // rfind at position 0 is a prefix test, so a suffix after the .so is allowed.
  EXPECT_EQ(lib.filename().string().rfind("libmoxfremd.so", 0), 0u) << lib;
  EXPECT_EQ(compat::PluginDir(), lib.parent_path() / "moxfremd");
  EXPECT_TRUE(fs::is_regular_file(compat::DataDir() / "demo-practice.json")) << compat::DataDir();
  EXPECT_TRUE(fs::is_directory(compat::DataDir() / "standards" / "laborabrechnung"));
  // MOXFREMD_TEST_UNSET is never set, so FindPlugin falls back to the plugin folder. It gives an
  // empty path when the file is not there.
  EXPECT_EQ(compat::FindPlugin("MOXFREMD_TEST_UNSET", "mox-vddsmedia"), compat::PluginDir() / "mox-vddsmedia");
  EXPECT_TRUE(compat::FindPlugin("MOXFREMD_TEST_UNSET", "no-such-plugin").empty());
}

TEST(InstallDirs, EnvironmentOverridesEachFolderAndEachPlugin) {
  {
    ScopedEnv data("MOXFREMD_DATA_DIR", "/opt/data");
    ScopedEnv plugins("MOXFREMD_PLUGIN_DIR", "/nonexistent/plugins");
    EXPECT_EQ(compat::DataDir(), fs::path("/opt/data"));
    EXPECT_EQ(compat::PluginDir(), fs::path("/nonexistent/plugins"));
    // With the plugin folder redirected to a missing path, the plugin is no longer found there.
    EXPECT_TRUE(compat::FindPlugin("MOXFREMD_TEST_UNSET", "mox-vddsmedia").empty());
    ScopedEnv one("MOXFREMD_TEST_PLUGIN", "/elsewhere/sim");
    // The plugin's own variable wins, and its path is returned as given.
    EXPECT_EQ(compat::FindPlugin("MOXFREMD_TEST_PLUGIN", "mox-vddsmedia"), fs::path("/elsewhere/sim"));
  }
  // The braces have already undone the earlier overrides before this one is set.
  ScopedEnv empty("MOXFREMD_DATA_DIR", "");  // empty counts as unset
  EXPECT_TRUE(fs::is_regular_file(compat::DataDir() / "demo-practice.json"));
}

}  // namespace
