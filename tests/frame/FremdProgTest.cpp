#include <cstdlib>
#include <cstring>

#include "frame/FremdProg.h"
#include "moxfremd/FremdProg.h"
#include "testkit/FakeProcesses.h"
#include "testkit/TestRoot.h"

using namespace compat;

class FremdProgTest : public testkit::TestRoot {
 protected:
  compat::Services MakeServices() override {
    auto s = TestRoot::MakeServices();
    s.processes = m_launcher;
    s.shell = m_shell;
    s.elevated = [this] { return m_elevated; };
    return s;
  }
  void Put(HKEY root, const char* path, const char* name, DWORD type, const std::string& data) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyEx(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(k, name, 0, type, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
    RegCloseKey(k);
  }
  std::string Read(const char* path, const char* name) {
    char* v = frame::ReadRegistryValue(HKEY_LOCAL_MACHINE, path, name);
    std::string s = v ? v : "<none>";
    std::free(v);
    return s;
  }
  std::shared_ptr<testkit::FakeProcessLauncher> m_launcher = std::make_shared<testkit::FakeProcessLauncher>();
  std::shared_ptr<testkit::FakeShellOpener> m_shell = std::make_shared<testkit::FakeShellOpener>();
  bool m_elevated = false;
};

TEST_F(FremdProgTest, RowsAppendTheirSuffixUnchangedAndMissingRowsLeaveThePath) {
  const char* key = "SOFTWARE\\Network Associates\\TVD\\VirusScan Enterprise\\CurrentVersion";
  std::string path = "unchanged";
  EXPECT_FALSE(GetFremdProgPath(15, path));
  EXPECT_FALSE(GetFremdProgPath(0, path));
  EXPECT_FALSE(GetFremdProgPath(19, path));
  EXPECT_EQ(path, "unchanged");

  Put(HKEY_LOCAL_MACHINE, key, "szInstallDir", REG_SZ, std::string("C:\\Scan\\\0", 9));
  ASSERT_TRUE(GetFremdProgPath(15, path));
  EXPECT_EQ(path, "C:\\Scan\\scan32.exe");
  Put(HKEY_LOCAL_MACHINE, key, "szInstallDir", REG_SZ, std::string("C:\\Scan\0", 8));
  ASSERT_TRUE(GetFremdProgPath(15, path));
  EXPECT_EQ(path, "C:\\Scanscan32.exe");
  Put(HKEY_CURRENT_USER, "SOFTWARE\\telemed\\telemed\\General", "InstallPath", REG_SZ, std::string("D:\\tm\0", 6));
  ASSERT_TRUE(GetFremdProgPath(13, path));
  EXPECT_EQ(path, "D:\\tm");
  Put(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norman Data Defense Systems", "RootPath", REG_SZ, std::string("C:\\Norman\0", 10));
  ASSERT_TRUE(GetFremdProgPath(16, path));
  EXPECT_EQ(path, "C:\\Norman\\NVC\\bin\\nvcod.exe");
}

TEST_F(FremdProgTest, ValuesComeBackByType) {
  setenv("MOX_TEST_DIR", "/opt/mox", 1);
  std::string longText(300, 'p');
  Put(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", "expand", REG_EXPAND_SZ, std::string("%MOX_TEST_DIR%\\bin;%NOPE_X%\0", 28));
  Put(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", "dword", REG_DWORD, std::string("\x2c\x01\0\0", 4));
  Put(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", "max", REG_DWORD, std::string("\xff\xff\xff\xff", 4));
  Put(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", "long", REG_SZ, longText + '\0');
  Put(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", "qword", REG_QWORD, std::string(8, '\1'));
  EXPECT_EQ(Read("SOFTWARE\\T", "expand"), "/opt/mox\\bin;%NOPE_X%");
  EXPECT_EQ(Read("SOFTWARE\\T", "dword"), "300");
  EXPECT_EQ(Read("SOFTWARE\\T", "max"), "4294967295");
  EXPECT_EQ(Read("SOFTWARE\\T", "long"), longText);
  EXPECT_EQ(Read("SOFTWARE\\T", "qword"), "<none>");
  EXPECT_EQ(Read("SOFTWARE\\T", "missing"), "<none>");
  EXPECT_EQ(Read("SOFTWARE\\Nope", "x"), "<none>");
}

TEST_F(FremdProgTest, ElevationChoiceAndCommandLines) {
  unsigned code = 99;
  m_launcher->exitCode = 7;
  // Windows 7 as recorded in the root: not elevated -> shell "runas"
  Put(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion", REG_SZ, std::string("6.1\0", 4));
  EXPECT_EQ(frame::GetWindowsVersionCode(), 16);
  // (the rights come from the services bundle, so the check runs as root too)
  m_shell->exitCode = 5;
  ASSERT_TRUE(frame::RunAsAdminIfNeeded("C:\\P\\setup.exe", "/s", &code));
  ASSERT_EQ(m_shell->calls.size(), 1u);
  EXPECT_EQ(m_shell->calls[0].verb, "runas");
  EXPECT_EQ(code, 5u);
  // elevated: a plain start, no shell
  m_elevated = true;
  ASSERT_TRUE(frame::RunAsAdminIfNeeded("C:\\P\\setup.exe", "/s", &code));
  EXPECT_EQ(m_shell->calls.size(), 1u);
  ASSERT_EQ(m_launcher->started.size(), 1u);
  EXPECT_EQ(m_launcher->started[0].commandLine, "\"C:\\P\\setup.exe\" /s");
  m_launcher->started.clear();
  m_elevated = false;
  // Windows XP: a plain start of the quoted program alone
  Put(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion", REG_SZ, std::string("5.1\0", 4));
  EXPECT_LT(frame::GetWindowsVersionCode(), 12);
  ASSERT_TRUE(frame::RunAsAdminIfNeeded("C:\\Program Files\\P\\p.exe", "", &code));
  ASSERT_TRUE(frame::RunAsAdminIfNeeded("C:\\P\\p.exe", "-x y", &code));
  ASSERT_EQ(m_launcher->started.size(), 2u);
  EXPECT_EQ(m_launcher->started[0].commandLine, "\"C:\\Program Files\\P\\p.exe\"");
  EXPECT_EQ(m_launcher->started[1].commandLine, "\"C:\\P\\p.exe\" -x y");
  EXPECT_EQ(code, 7u);

  m_launcher->failStart = true;
  EXPECT_EQ(StartProgEx("C:\\x.exe", false), 0);
  EXPECT_FALSE(frame::RunProcess("C:\\x.exe", true, &code));

  std::string p = "C:\\a";
  frame::AppendBackslash(p);
  frame::AppendBackslash(p);
  EXPECT_EQ(p, "C:\\a\\");
}
