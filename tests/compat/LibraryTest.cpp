/*
 * Checks the Windows-style library loader. A DLL name finds a plugin's shared object without
 * regard to case, the folder of a Windows path is searched before the plugin folder, and names
 * without a library name are refused. A fake loader installed through the services bundle answers
 * in place of the file system.
 */
#include "compat/Library.h"

#include <gtest/gtest.h>

#include "compat/LastError.h"
#include "testkit/FakeLibraries.h"
#include "testkit/TestRoot.h"

namespace {

namespace fs = std::filesystem;

fs::path PluginBuild() { return testkit::BuildPath("sim/testplugin/libmoxtestplugin.so"); }

class LibraryTest : public testkit::TestRoot {};

TEST_F(LibraryTest, DllNameFindsThePluginWithoutRegardToCaseAndCallsIt) {
  ASSERT_TRUE(fs::exists(PluginBuild())) << PluginBuild();
  fs::create_directories(Root() / "plugins");
  // The copy's name differs in case and carries the lib prefix and .so suffix, while the load
  // below asks in upper case with .DLL.
  fs::copy_file(PluginBuild(), Root() / "plugins/libMoxTestPlugin.so");

  compat::HMODULE m = compat::LoadLibrary("MOXTESTPLUGIN.DLL");
  ASSERT_NE(m, nullptr) << compat::LastLoadError();
  auto add = reinterpret_cast<int (*)(int, int)>(compat::GetProcAddress(m, "MoxTestAdd"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  EXPECT_EQ(compat::GetProcAddress(m, "NoSuchExport"), nullptr);
  // A missing export sets the last error to ERROR_PROC_NOT_FOUND.
  EXPECT_EQ(compat::GetLastError(), compat::ERROR_PROC_NOT_FOUND);
  EXPECT_TRUE(compat::FreeLibrary(m));
  // A second FreeLibrary on the same handle fails, and the freed handle yields no procedures.
  EXPECT_FALSE(compat::FreeLibrary(m));
  EXPECT_EQ(compat::GetProcAddress(m, "MoxTestAdd"), nullptr);
}

TEST_F(LibraryTest, FolderOfAWindowsPathIsSearchedBeforeThePluginFolder) {
  fs::create_directories(Native("C:\\Prog\\Vendor"));
  fs::copy_file(PluginBuild(), Native("C:\\Prog\\Vendor") / "libmoxtestplugin.so");
  compat::CLoadedLibrary lib("c:\\prog\\vendor\\MoxTestPlugin.dll");
  ASSERT_TRUE(lib.IsLoaded()) << compat::LastLoadError();
  ASSERT_NE(lib.Proc<int()>("MoxTestCalls"), nullptr);
  // The same name without the folder is not in plugins/ nor on the system path.
  EXPECT_EQ(compat::LoadLibrary("MoxTestPlugin.dll"), nullptr);
  EXPECT_EQ(compat::GetLastError(), compat::ERROR_MOD_NOT_FOUND);
  // The load error message names the library that was asked for.
  EXPECT_NE(compat::LastLoadError().find("MoxTestPlugin.dll"), std::string::npos);
}

TEST_F(LibraryTest, NamesWithoutALibraryNameAreRefused) {
  // These are an empty name, a bare extension, a relative path that climbs out, and a folder with
  // no file name.
  for (const char* name : {"", ".dll", "..\\..\\x.dll", "C:\\Prog\\"}) {
    EXPECT_EQ(compat::LoadLibrary(name), nullptr) << name;
  }
  EXPECT_TRUE(compat::LibraryCandidates("").empty());
}

int FakeTwice(int x) { return 2 * x; }

TEST_F(LibraryTest, FakeTablesStandInAndScopedLibrariesAreFreed) {
  auto fake = std::make_shared<testkit::FakeLibraryLoader>();
  fake->Add("SEVDTA20.DLL", {{"Twice", reinterpret_cast<void*>(&FakeTwice)}});
  compat::Services s = compat::CurrentServices();
  s.libraries = fake;
  // ScopedServices installs the fake loader for this test. OpenNow counts the libraries it holds
  // open, and the CLoadedLibrary destructor frees its one.
  compat::ScopedServices scope(s);
  {
    compat::CLoadedLibrary lib("C:\\Windows\\System32\\sevdta20.dll");
    ASSERT_TRUE(lib.IsLoaded());
    EXPECT_EQ(lib.Proc<int(int)>("Twice")(21), 42);
    EXPECT_EQ(lib.Proc<int(int)>("Missing"), nullptr);
    EXPECT_EQ(fake->OpenNow(), 1);
  }
  EXPECT_EQ(fake->OpenNow(), 0);
  // A name that was not added to the fake is not loaded.
  EXPECT_EQ(compat::LoadLibrary("GrFinger.dll"), nullptr);
}

}  // namespace
