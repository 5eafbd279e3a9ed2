// The program registry through the built CLI and real processes (mox-recorder).
#include <chrono>
#include <thread>

#include "moxfremd/FremdProg.h"
#include "testkit/CliRun.h"
#include "testkit/TestRoot.h"

class FremdProgIt : public testkit::TestRoot {
 protected:
  // Standard output, then standard error.
  std::string Mox(const std::string& args, int* status = nullptr) {
    testkit::CliResult r = testkit::RunCli(Root(), args);
    if (status) *status = r.rc;
    return r.out + r.err;
  }
  std::string Recorder() { return testkit::PluginPath("mox-recorder").string(); }
};

TEST_F(FremdProgIt, RegAddThenGetFremdProgPath) {
  EXPECT_EQ(Mox("reg add 'HKLM\\SOFTWARE\\Network Associates\\TVD\\VirusScan Enterprise\\CurrentVersion' /v szInstallDir /d 'C:\\Scan\\'"),
            "The operation completed successfully.\n");
  EXPECT_EQ(Mox("call GetFremdProgPath 15"), "true\npath=C:\\\\Scan\\\\scan32.exe\n");  // escaped as record text
  EXPECT_EQ(Mox("call GetFremdProgPath 0"), "false\n");
  Mox("reg add 'HKLM\\SOFTWARE\\T' /v n /t REG_DWORD /d 300");
  EXPECT_EQ(Mox("reg query 'HKLM\\SOFTWARE\\T' /v n"), "\nHKEY_LOCAL_MACHINE\\SOFTWARE\\T\n    n    REG_DWORD    0x12c\n");
  int status = 0;
  Mox("reg delete 'HKLM\\SOFTWARE\\T'", &status);
  EXPECT_NE(status, 0);  // no /f: nothing deleted
  EXPECT_NE(Mox("reg query 'HKLM\\SOFTWARE\\T'").find("REG_DWORD"), std::string::npos);
}

TEST_F(FremdProgIt, MalformedImportNamesItsLine) {
  testkit::WriteFileBytes(Root() / "bad.reg", "REGEDIT4\n\n[HKLM\\SOFTWARE\\A]\n\"x\"=dword:zz\n");
  int status = 0;
  std::string out = Mox("reg import '" + (Root() / "bad.reg").string() + "'", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("line 4"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(Root() / "system.reg"));
}

TEST_F(FremdProgIt, TwoProcessesAddingAtOnceLoseNothing) {
  std::string script;
  for (int p = 0; p < 2; ++p) {
    script += "( for i in $(seq 1 15); do " + testkit::CliPath().string() + " --root '" + Root().string() +
              "' reg add 'HKLM\\SOFTWARE\\Race' /v p" + std::to_string(p) + "_$i /d x >/dev/null; done ) & ";
  }
  script += "wait\n";
  testkit::WriteFileBytes(Root() / "race.sh", script);
  ASSERT_EQ(std::system(("timeout 120 bash '" + (Root() / "race.sh").string() + "'").c_str()), 0);
  std::string out = Mox("reg query 'HKLM\\SOFTWARE\\Race'");
  size_t count = 0;
  for (size_t pos = 0; (pos = out.find("REG_SZ", pos)) != std::string::npos; ++pos) ++count;
  EXPECT_EQ(count, 30u) << out;
}

TEST_F(FremdProgIt, StartProgExReturnsAtOnceAndStartProgAfterTheEnd) {
  auto log = Root() / "rec.log";
  setenv("MOXREC_LOG", log.c_str(), 1);
  // The child sleeps long enough that a start which waited for it cannot
  // pass for one that returned at once, also on a loaded machine.
  const auto sleep = std::chrono::milliseconds(2500);
  setenv("MOXREC_SLEEP_MS", std::to_string(sleep.count()).c_str(), 1);
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(StartProgEx((Recorder() + " \"a b\" c\\\"d").c_str(), false), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, sleep);
  t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(StartProg((Recorder() + " second").c_str()), 1);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, sleep);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::string lines = testkit::ReadFileBytes(log);
  EXPECT_NE(lines.find("a b\tc\"d\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("second\n"), std::string::npos) << lines;
  EXPECT_EQ(StartProg("C:\\nowhere\\missing.exe"), 0);
  unsetenv("MOXREC_SLEEP_MS");
  unsetenv("MOXREC_LOG");
}
