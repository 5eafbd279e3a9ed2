// GUIDs, the service table and temporary names.
#include <gtest/gtest.h>

#include <set>

#include "compat/Guid.h"
#include "compat/LastError.h"
#include "compat/ServiceControl.h"
#include "compat/TempFile.h"
#include "testkit/TestRoot.h"

namespace {

namespace fs = std::filesystem;
using namespace compat;

// Each of 50 fresh GUIDs must show version 4 and the 10 variant bits, must parse back from its own
// text to the same value, and must differ from every other one.
TEST(Guid, FreshGuidsAreVersion4AndRoundTripThroughTheirText) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    GUID g;
    ASSERT_EQ(CoCreateGuid(&g), 0);
    // Data3 is 16 bits, so shifting right by 12 leaves its top nibble; a Data3 of 0x4ABC gives 4.
    EXPECT_EQ(g.Data3 >> 12, 4);
    // The mask 0xC0 keeps the two top bits of Data4[0], and 0x80 means they are 1 then 0; a byte
    // of 0xB7 gives 0x80 and passes, while 0xF7 gives 0xC0 and fails.
    EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
    std::string text = GuidToString(g);
    seen.insert(text);
    auto back = GuidFromString(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, g);
  }
  // A repeated text would collapse into one set entry and leave the size below 50.
  EXPECT_EQ(seen.size(), 50u);
}

TEST(Guid, TextFormAndBufferRules) {
  GUID g{0x0123ABCD, 0x4567, 0x89EF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  // The text form has two braces, 32 hex digits and four hyphens, which makes 38 characters, and
  // the terminating NUL makes 39.
  char buf[39];
  // The returned count includes the NUL.
  EXPECT_EQ(StringFromGUID2(g, buf, 39), 39);
  EXPECT_STREQ(buf, "{0123ABCD-4567-89EF-0123-456789ABCDEF}");
  // A buffer one short of 39 gives 0 and is not filled with a cut-off string.
  EXPECT_EQ(StringFromGUID2(g, buf, 38), 0);
  // Lower-case hex digits parse to the same GUID as the upper-case form above.
  EXPECT_EQ(GuidFromString("{0123abcd-4567-89ef-0123-456789abcdef}"), g);
  // The rejected forms are: no braces, a non-hex digit 'G', a '+' where a hyphen belongs, and the
  // empty string.
  for (const char* bad : {"0123ABCD-4567-89EF-0123-456789ABCDEF", "{0123ABCD-4567-89EF-0123-456789ABCDEG}",
                          "{0123ABCD-4567-89EF+0123-456789ABCDEF}", ""})
    EXPECT_FALSE(GuidFromString(bad)) << bad;
  // A null output pointer gives a nonzero result instead of a GUID.
  EXPECT_NE(CoCreateGuid(nullptr), 0);
}

class ServiceControlTest : public testkit::TestRoot {};

TEST_F(ServiceControlTest, StartPauseContinueStopFollowTheStatesAndPersist) {
  ASSERT_TRUE(InstallService("MoxUpdate"));
  SC_HANDLE scm = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_NE(scm, nullptr);
  // Opening the service by its lower-case name finds "MoxUpdate", so service names compare without
  // regard to case.
  SC_HANDLE svc = OpenService(scm, "moxupdate", SERVICE_ALL_ACCESS);
  ASSERT_NE(svc, nullptr);
  SERVICE_STATUS st;
  ASSERT_TRUE(QueryServiceStatus(svc, &st));
  EXPECT_EQ(st.dwCurrentState, SERVICE_STOPPED);

  struct Step {
    DWORD control;  // 0: StartService
    bool ok;
    DWORD stateOrError;
  };
  // The rows run in order, and each one starts from the state the row before left. Stopping a
  // stopped service fails, starting a running one fails, and control 99 is unknown. Only the last
  // row stops the service again.
  const Step steps[] = {
      {SERVICE_CONTROL_STOP, false, ERROR_SERVICE_NOT_ACTIVE},
      {0, true, SERVICE_RUNNING},
      {0, false, ERROR_SERVICE_ALREADY_RUNNING},
      {SERVICE_CONTROL_PAUSE, true, SERVICE_PAUSED},
      {SERVICE_CONTROL_CONTINUE, true, SERVICE_RUNNING},
      {SERVICE_CONTROL_INTERROGATE, true, SERVICE_RUNNING},
      {99, false, ERROR_INVALID_SERVICE_CONTROL},
      {SERVICE_CONTROL_STOP, true, SERVICE_STOPPED},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.control);
    // A control of 0 selects StartService. Every other value goes to ControlService, which also
    // fills st.
    bool ok = step.control == 0 ? StartService(svc) : ControlService(svc, step.control, &st);
    EXPECT_EQ(ok, step.ok);
    if (ok) {
      ASSERT_TRUE(QueryServiceStatus(svc, &st));
      EXPECT_EQ(st.dwCurrentState, step.stateOrError);
    } else {
      // On failure, stateOrError holds the expected last-error code rather than a state.
      EXPECT_EQ(GetLastError(), step.stateOrError);
    }
  }
  ASSERT_TRUE(StartService(svc));
  EXPECT_EQ(ServiceState("MOXUPDATE"), SERVICE_RUNNING);  // another process sees the file
  // The state is kept as a "name=state" line in services.txt under the test root, written with the
  // name as installed.
  EXPECT_NE(testkit::ReadFileBytes(Root() / "services.txt").find("MoxUpdate=running"), std::string::npos);

  SC_HANDLE queryOnly = OpenService(scm, "MoxUpdate", SERVICE_QUERY_STATUS);
  // A handle opened with query rights only may not send controls, and the last error is 5.
  EXPECT_FALSE(ControlService(queryOnly, SERVICE_CONTROL_STOP, &st));
  EXPECT_EQ(GetLastError(), 5u);
  EXPECT_TRUE(CloseServiceHandle(queryOnly));
  EXPECT_TRUE(CloseServiceHandle(svc));
  // Closing a handle a second time fails.
  EXPECT_FALSE(CloseServiceHandle(svc));

  EXPECT_EQ(OpenService(scm, "NoSuchService", SERVICE_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
  // A named remote machine is not served and gives a null manager handle.
  EXPECT_EQ(OpenSCManager("OTHERPC", nullptr, SC_MANAGER_CONNECT), nullptr);
  EXPECT_TRUE(CloseServiceHandle(scm));
  // Names holding '=' or a line break are refused. Either one would break the "name=state" line
  // layout of services.txt.
  EXPECT_FALSE(InstallService("a=b"));
  EXPECT_FALSE(InstallService("a\nNeu=running"));
}

class TempFileTest : public testkit::TestRoot {};

TEST_F(TempFileTest, NamesFollowTheWindowsPatternAndReserveTheirFile) {
  std::string dir = GetTempPath();
  EXPECT_EQ(dir, "C:\\Windows\\Temp\\");
  EXPECT_TRUE(fs::is_directory(Native(dir)));

  std::string name;
  // Only the first three characters of the prefix are used, and the unique value is written in
  // upper-case hex. The missing trailing backslash is added: "zvdxyz" with 0x1A2B gives
  // "zvd1A2B.tmp".
  EXPECT_EQ(GetTempFileName("C:\\Work", "zvdxyz", 0x1A2B, name), 0x1A2Bu);
  EXPECT_EQ(name, "C:\\Work\\zvd1A2B.tmp");
  // Only the low 16 bits of the unique value reach the name, so 0x12345 gives "2345", yet the full
  // value is returned.
  EXPECT_EQ(GetTempFileName("C:\\Work\\", "m", 0x12345, name), 0x12345u);
  EXPECT_EQ(name, "C:\\Work\\m2345.tmp");

  std::string first, second;
  // With a unique value of 0 the function picks a value itself and creates the file. That is why
  // two calls give different names and both files exist.
  std::uint32_t a = GetTempFileName(dir, "moxu", 0, first);
  std::uint32_t b = GetTempFileName(dir, "moxu", 0, second);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(first, second);
  EXPECT_EQ(first.rfind("C:\\Windows\\Temp\\mox", 0), 0u) << first;
  EXPECT_TRUE(fs::exists(Native(first)));
  EXPECT_TRUE(fs::exists(Native(second)));

  // A directory that does not exist gives 0 and leaves ERROR_DIRECTORY as the last error.
  EXPECT_EQ(GetTempFileName("C:\\Missing", "x", 0, name), 0u);
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
}

}  // namespace
