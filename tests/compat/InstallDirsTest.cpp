// Where the library finds its data and plug-ins: beside its own file in the
// build tree (laid out as installed), or where the environment says.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "compat/InstallDirs.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old, m_had = true;
    setenv(name, value, 1);
  }
  ~ScopedEnv() { m_had ? setenv(m_name, m_old.c_str(), 1) : unsetenv(m_name); }

 private:
  const char* m_name;
  std::string m_old;
  bool m_had = false;
};

TEST(InstallDirs, DataAndPluginsAreFoundBesideTheLibrary) {
  const fs::path lib = compat::LibraryFile();
  ASSERT_TRUE(lib.is_absolute()) << lib;
  EXPECT_EQ(lib.filename().string().rfind("libmoxfremd.so", 0), 0u) << lib;
  EXPECT_EQ(compat::PluginDir(), lib.parent_path() / "moxfremd");
  EXPECT_TRUE(fs::is_regular_file(compat::DataDir() / "demo-practice.json")) << compat::DataDir();
  EXPECT_TRUE(fs::is_directory(compat::DataDir() / "standards" / "laborabrechnung"));
  EXPECT_EQ(compat::FindPlugin("MOXFREMD_TEST_UNSET", "mox-vddsmedia"), compat::PluginDir() / "mox-vddsmedia");
  EXPECT_TRUE(compat::FindPlugin("MOXFREMD_TEST_UNSET", "no-such-plugin").empty());
}

TEST(InstallDirs, EnvironmentOverridesEachFolderAndEachPlugin) {
  {
    ScopedEnv data("MOXFREMD_DATA_DIR", "/opt/data");
    ScopedEnv plugins("MOXFREMD_PLUGIN_DIR", "/nonexistent/plugins");
    EXPECT_EQ(compat::DataDir(), fs::path("/opt/data"));
    EXPECT_EQ(compat::PluginDir(), fs::path("/nonexistent/plugins"));
    EXPECT_TRUE(compat::FindPlugin("MOXFREMD_TEST_UNSET", "mox-vddsmedia").empty());
    ScopedEnv one("MOXFREMD_TEST_PLUGIN", "/elsewhere/sim");
    EXPECT_EQ(compat::FindPlugin("MOXFREMD_TEST_PLUGIN", "mox-vddsmedia"), fs::path("/elsewhere/sim"));
  }
  ScopedEnv empty("MOXFREMD_DATA_DIR", "");  // empty counts as unset
  EXPECT_TRUE(fs::is_regular_file(compat::DataDir() / "demo-practice.json"));
}

}  // namespace
