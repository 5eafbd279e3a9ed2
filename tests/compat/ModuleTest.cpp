// The library's modules: loaded by name on first use and kept; a module that
// is missing, that needs a library the machine lacks, or that has no entry
// is an error that says what to install.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/InstallDirs.h"
#include "compat/Module.h"
#include "testkit/ScopedEnv.h"

namespace {

using testkit::ScopedEnv;

TEST(Module, LoadsOnFirstUseAndKeepsTheTable) {
  // MOX_MODULE_FIXTURE_DIR is a macro supplied by the build. The ScopedEnv points the module
  // search at it for this test only.
  ScopedEnv dir("MOXFREMD_MODULE_DIR", MOX_MODULE_FIXTURE_DIR);
  const compat::ModuleInfo module{"moxfixture", "MoxFixtureModule", "the fixture", "mox-fixture-package"};
  auto table = compat::ModuleTable<int>(module);
  ASSERT_TRUE(table) << table.error().message;
  EXPECT_EQ(**table, 0x6d6f78);
  auto again = compat::ModuleTable<int>(module);
  ASSERT_TRUE(again);
  // The second call returns the same table pointer, so the module is loaded once and kept.
  EXPECT_EQ(*again, *table);
}

TEST(Module, WhatCannotBeLoadedSaysWhatToInstall) {
  ScopedEnv dir("MOXFREMD_MODULE_DIR", MOX_MODULE_FIXTURE_DIR);
  struct Case {
    compat::ModuleInfo module;
    std::vector<std::string> said;
  };
  const std::string fixtures = MOX_MODULE_FIXTURE_DIR;
  // The three cases are a module file that is absent, one that needs a library the machine lacks,
  // and a present module without the named entry. Each message must contain the module's
  // description and, where it applies, the package to install.
  const Case cases[] = {
      {{"moxnosuch", "MoxFixtureModule", "the fixture", "mox-fixture-package"},
       {"the fixture is not installed", fixtures + "/libmoxnosuch.so", "Debian package moxfremd"}},
      {{"moxneedsabsent", "MoxFixtureModule", "the fixture", "mox-fixture-package"},
       {"the fixture cannot be loaded", "libmoxabsent.so", "install the Debian package mox-fixture-package"}},
      {{"moxfixture", "NoSuchEntry", "the fixture", "mox-fixture-package"}, {"the fixture", "NoSuchEntry"}},
  };
  for (const auto& c : cases) {
    auto table = compat::LoadModuleTable(c.module);
    ASSERT_FALSE(table) << c.module.name << " " << c.module.entry;
    // All three fail with Unsupported, including the one whose file is simply absent.
    EXPECT_EQ(table.error().code, support::Errc::Unsupported);
    for (const auto& text : c.said)
      EXPECT_NE(table.error().message.find(text), std::string::npos) << table.error().message << "\n  lacks: " << text;
  }
}

TEST(Module, ModulesShipBesideThePlugins) {
  EXPECT_EQ(compat::ModuleDir(), compat::LibraryFile().parent_path() / "moxfremd");
  ScopedEnv plugins("MOXFREMD_PLUGIN_DIR", "/nonexistent/plugins");
  // ModuleDir ignores MOXFREMD_PLUGIN_DIR and stays beside the library file even when the plugin
  // folder is redirected.
  EXPECT_EQ(compat::ModuleDir(), compat::LibraryFile().parent_path() / "moxfremd");
}

}  // namespace
