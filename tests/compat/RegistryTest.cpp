/*
 * Checks a registry emulation that sits behind the Win32-style calls and keeps each hive as a
 * REGEDIT4 text file in the test root: system.reg for HKEY_LOCAL_MACHINE, with HKEY_CLASSES_ROOT
 * below it, and user.reg for HKEY_CURRENT_USER. The fixture helpers create a key, write raw value
 * bytes and read them back with the usual two-call size query. The tests cover several areas.
 * Lookups ignore case, and the file reads like regedit's. Parse errors give a line number. An
 * import applies to both hives or to neither. Size and depth limits hold, concurrent writers lose
 * nothing, and bad handles are rejected. A hive that fails to parse answers ERROR_BADDB and keeps
 * its bytes.
 */
#include "compat/Registry.h"

#include <cstring>
#include <thread>

#include "testkit/TestRoot.h"

using namespace compat;

// depth times `name`, joined by backslashes
std::string Chain(size_t depth, const std::string& name) {
  std::string path;
  // The separator goes only between copies, so depth 3 with "d" gives "d\d\d" and depth 0 gives an
  // empty string.
  for (size_t i = 0; i < depth; ++i) path += (i ? "\\" : "") + name;
  return path;
}

class RegistryTest : public testkit::TestRoot {
 protected:
  // k starts as nullptr, so a failing call that writes nothing hands back nullptr and only the
  // EXPECT records the failure.
  HKEY Create(HKEY root, const char* path) {
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyEx(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
    return k;
  }
  // The bytes are stored exactly as given, including any trailing NULs, so each test decides
  // whether REG_SZ data is terminated.
  void Set(HKEY k, const char* name, DWORD type, const std::string& bytes) {
    ASSERT_EQ(RegSetValueEx(k, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
  }
  // It returns the raw value bytes, or "<no key>" when the key does not open and "<no value>" when
  // the name is absent. When type is non-null it receives the stored type.
  std::string Get(HKEY root, const char* path, const char* name, DWORD* type = nullptr) {
    HKEY k = nullptr;
    if (RegOpenKeyEx(root, path, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &k) != ERROR_SUCCESS) return "<no key>";
    DWORD size = 0;
    std::string out;
    // The first query passes no buffer and learns only the size. The second reads into a string of
    // exactly that size.
    if (RegQueryValueEx(k, name, nullptr, type, nullptr, &size) == ERROR_SUCCESS) {
      out.resize(size);
      EXPECT_EQ(RegQueryValueEx(k, name, nullptr, type, reinterpret_cast<BYTE*>(out.data()), &size), ERROR_SUCCESS);
    } else {
      out = "<no value>";
    }
    RegCloseKey(k);
    return out;
  }
};

// Every type is stored as raw bytes and must come back identical. That includes REG_SZ without a
// terminator ("NoNul"), embedded NULs in REG_MULTI_SZ, a non-ASCII name and 100 bytes of binary.
// Reading through "software\VENDOR\prog" shows that key lookup ignores case.
TEST_F(RegistryTest, EveryTypeSurvivesTheHiveFileAndTheFileReadsLikeRegedit) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\Prog");
  const std::string multi("a\0bc\0\0", 6);
  struct Case {
    const char* name;
    DWORD type;
    std::string data;
  } cases[] = {
      {"", REG_SZ, std::string("C:\\Scan\\\0", 9)},
      {"Quote\"and\\", REG_SZ, std::string("say \"hi\"\0", 9)},
      {"Lines", REG_SZ, std::string("a\r\nb\0", 5)},
      {"NoNul", REG_SZ, "abc"},
      {"Home", REG_EXPAND_SZ, std::string("%HOME%\\x\0", 9)},
      {"Count", REG_DWORD, std::string("\x2c\x01\x00\x00", 4)},
      {"Blob", REG_BINARY, std::string("\x00\xff\x10", 3)},
      {"Multi", REG_MULTI_SZ, multi},
      {"Gr\xF6\xDF" "e", REG_SZ, std::string("\xE4\0", 2)},
      {"Long", REG_BINARY, std::string(100, '\x7f')},
  };
  for (const auto& c : cases) Set(k, c.name, c.type, c.data);
  RegCloseKey(k);

  for (const auto& c : cases) {
    DWORD type = 0;
    EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, "software\\VENDOR\\prog", c.name, &type), c.data) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
  }
  std::string file = testkit::ReadFileBytes(Root() / "system.reg");
  // rfind from position 0 is a starts-with test: the file must open with the header and use CRLF
  // line ends.
  EXPECT_EQ(file.rfind("REGEDIT4\r\n", 0), 0u);
  // Names and strings escape backslashes and quotes, and the unnamed value is written as @. String
  // data loses its trailing NUL. The REG_DWORD bytes 2c 01 00 00 are little-endian 300 and appear
  // as dword:0000012c. REG_EXPAND_SZ is written as hex(2) bytes with its NUL.
  for (const char* line : {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Prog]\r\n", "@=\"C:\\\\Scan\\\\\"\r\n",
                           "\"Quote\\\"and\\\\\"=\"say \\\"hi\\\"\"\r\n", "\"Count\"=dword:0000012c\r\n",
                           "\"Blob\"=hex:00,ff,10\r\n", "\"Home\"=hex(2):25,48,4f,4d,45,25,5c,78,00\r\n"})
    EXPECT_NE(file.find(line), std::string::npos) << line;
}

// A 16-byte buffer is too small for the path. The call answers ERROR_MORE_DATA and sets size to
// the length needed, data plus NUL. The value name matches in another case. Only HKEY_CURRENT_USER
// was touched, so only user.reg is written.
TEST_F(RegistryTest, QueryAnswersMoreDataWithTheSizeNeeded) {
  HKEY k = Create(HKEY_CURRENT_USER, "SOFTWARE\\telemed\\telemed\\General");
  std::string value = "C:\\Program Files\\telemed\\a rather long path\\";
  Set(k, "InstallPath", REG_SZ, value + '\0');
  BYTE small[16];
  DWORD size = sizeof small, type = 0;
  EXPECT_EQ(RegQueryValueEx(k, "installpath", nullptr, &type, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, value.size() + 1);
  EXPECT_EQ(RegQueryValueEx(k, "missing", nullptr, &type, small, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(k);
  EXPECT_TRUE(std::filesystem::exists(Root() / "user.reg"));
  EXPECT_FALSE(std::filesystem::exists(Root() / "system.reg"));
}

// A key made under HKLM\SOFTWARE\Classes is seen under HKEY_CLASSES_ROOT, and the reverse also
// holds. Creating "MOX.ARCHIV" there reports REG_OPENED_EXISTING_KEY instead of making a second
// key that differs only in case.
TEST_F(RegistryTest, KeysEnumerateDeleteAndClassesRootIsBelowMachine) {
  HKEY a = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\Mox.Archiv\\CLSID");
  HKEY b = Create(HKEY_CLASSES_ROOT, "mox.archiv\\Shell");
  DWORD disposition = 0;
  HKEY again = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "MOX.ARCHIV", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &again, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));

  std::vector<std::string> names;
  char name[64];
  // The index runs from 0 until ERROR_NO_MORE_ITEMS. cch is reset each round because the call
  // overwrites it with the length of the name it returned.
  for (DWORD i = 0;; ++i) {
    DWORD cch = sizeof name;
    LONG rc = RegEnumKeyEx(again, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(rc, ERROR_SUCCESS);
    names.emplace_back(name, cch);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"CLSID", "Shell"}));  // the first spelling is kept

  // RegDeleteKey refuses a key that still has subkeys, while RegDeleteTree removes it with
  // everything below. Handle b, opened on a subkey through HKEY_CLASSES_ROOT, then answers
  // ERROR_KEY_DELETED instead of writing into a removed key.
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\Mox.Archiv"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\Mox.Archiv"), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueEx(b, "x", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2), ERROR_KEY_DELETED);
  HKEY gone = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "Mox.Archiv", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
  // A single space is taken as a key name of its own, not trimmed to the root, and no such key
  // exists.
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, " ", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
  for (HKEY k : {a, b, again}) RegCloseKey(k);
}

TEST_F(RegistryTest, AMalformedHiveIsReportedByLineAndNeverOverwritten) {
  const std::string bad = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\X]\r\n\"a\"=\"1\"\r\n\"b\"=dword:xyz\r\n";
  testkit::WriteFileBytes(Root() / "system.reg", bad);
  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\X", 0, KEY_READ, &k), ERROR_BADDB);
  EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Y", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_BADDB);
  auto status = RegHiveStatus(HKEY_LOCAL_MACHINE);
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().message.find("line 5"), std::string::npos) << status.error().message;
  EXPECT_EQ(testkit::ReadFileBytes(Root() / "system.reg"), bad);
  // the other hive is unaffected
  RegCloseKey(Create(HKEY_CURRENT_USER, "SOFTWARE\\Ok"));
}

TEST_F(RegistryTest, ParserNamesTheBadLine) {
  struct Case {
    const char* text;
    const char* where;
  } cases[] = {
      {"", "line 1"},
      {"REGEDIT5\n", "line 1"},
      {"REGEDIT4\n\"a\"=\"1\"\n", "line 2"},
      {"REGEDIT4\n[HKLM\\A]\n\"a\"=\"C:\\x\"\n", "line 3"},
      {"REGEDIT4\n[HKLM\\A]\n\n\"a\"=hex:1,2,zz\n", "line 4"},
      {"REGEDIT4\n[HKLM\\A]\n\"a\"=hex:01,\\\n  02,\n\"b\"=dword:123456789\n", "line 5"},
      {"REGEDIT4\n[HKLM\\A\n", "line 2"},
      {"REGEDIT4\n[HKLM\\A]\nrubbish\n", "line 3"},
  };
  for (const auto& c : cases) {
    auto r = ParseRegText(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error().message.rfind(c.where, 0), 0u) << c.text << " -> " << r.error().message;
  }
  // A comment line is skipped, and HKLM is accepted for HKEY_LOCAL_MACHINE. A hex(7) value
  // continued over a backslash and newline joins to the bytes 61 00 00. "b"=- marks a value for
  // removal and [-HKLM\B] marks a key for removal, which gives two key entries.
  auto ok = ParseRegText("REGEDIT4\n; comment\n[HKLM\\A]\n\"a\"=hex(7):61,\\\n  00,00\n\"b\"=-\n[-HKLM\\B]\n");
  ASSERT_TRUE(ok.ok()) << ok.error().message;
  ASSERT_EQ(ok->size(), 2u);
  EXPECT_EQ((*ok)[0].entries[0].value.data, std::string("a\0\0", 3));
  EXPECT_TRUE((*ok)[0].entries[1].remove);
  EXPECT_TRUE((*ok)[1].remove);
}

TEST_F(RegistryTest, ImportAppliesAllOrNothingAndExportRoundTrips) {
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Old"));
  auto file = Root() / "in.reg";
  testkit::WriteFileBytes(file, "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\New]\n\"v\"=\"1\"\n[HKCU\\S]\n\"w\"=dword:2\n"
                                "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Old]\n");
  ASSERT_TRUE(RegImportFile(file).ok());
  EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, "SOFTWARE\\New", "v"), std::string("1\0", 2));
  EXPECT_EQ(Get(HKEY_CURRENT_USER, "S", "w"), std::string("\x02\0\0\0", 4));
  EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, "SOFTWARE\\Old", ""), "<no key>");

  testkit::WriteFileBytes(file, "REGEDIT4\n[HKLM\\SOFTWARE\\Half]\n\"v\"=\"1\"\n[HKEY_NOWHERE\\X]\n");
  auto bad = RegImportFile(file);
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().message.find("line 4"), std::string::npos) << bad.error().message;
  EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, "SOFTWARE\\Half", "v"), "<no key>");

  auto out = Root() / "out.reg";
  ASSERT_TRUE(RegExportKey(HKEY_LOCAL_MACHINE, "software\\new", out).ok());
  RegDeleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\New");
  ASSERT_TRUE(RegImportFile(out).ok());
  EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, "SOFTWARE\\New", "v"), std::string("1\0", 2));
}

// Four threads each add 15 distinct values to the same key, so 60 must be present afterwards. Any
// write lost while calls interleave shows up as a short count, and so does a create that failed
// and skipped its round.
TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
  constexpr int kThreads = 4, kEach = 15;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) {
        HKEY k = nullptr;
        if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Race", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != 0) continue;
        std::string name = "t" + std::to_string(t) + "_" + std::to_string(i);
        RegSetValueEx(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
        RegCloseKey(k);
      }
    });
  for (auto& th : threads) th.join();
  auto snap = RegReadKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Race");
  ASSERT_TRUE(snap.ok());
  EXPECT_EQ(snap->values.size(), static_cast<size_t>(kThreads * kEach));
}

// Each call must reject a closed handle, null, a number never issued and an odd pointer value with
// ERROR_INVALID_HANDLE, without touching any key. The next create must not reuse the number of the
// closed handle, or the stale copy would reach a live key.
TEST_F(RegistryTest, ClosedAndForgedHandlesAreUnknownNotDereferenced) {
  HKEY open = Create(HKEY_CURRENT_USER, "SOFTWARE\\Handles");
  HKEY closed = Create(HKEY_CURRENT_USER, "SOFTWARE\\Handles\\Old");
  ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
  HKEY reopened = Create(HKEY_CURRENT_USER, "SOFTWARE\\Handles\\New");
  EXPECT_NE(reopened, closed) << "a closed handle's number must not be handed out again";

  struct Case {
    const char* what;
    HKEY key;
  } const cases[] = {
      {"closed", closed},
      {"null", nullptr},
      {"never issued", reinterpret_cast<HKEY>(std::uintptr_t{0x7fff0010})},
      {"odd pointer", reinterpret_cast<HKEY>(std::uintptr_t{0x1})},
  };
  BYTE data[8];
  DWORD size = sizeof data;
  char name[8];
  DWORD cch = sizeof name;
  HKEY out = nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RegQueryValueEx(c.key, "v", nullptr, nullptr, data, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueEx(c.key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyEx(c.key, "", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCreateKeyEx(c.key, "x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out, nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegEnumKeyEx(c.key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteTree(c.key, "x"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(c.key), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(RegReadKey(c.key, "").ok());
  }
  // the handles still open are untouched by all of this
  Set(reopened, "v", REG_SZ, std::string("2\0", 2));
  EXPECT_EQ(Get(HKEY_CURRENT_USER, "SOFTWARE\\Handles\\New", "v"), std::string("2\0", 2));
  EXPECT_EQ(RegCloseKey(open), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(reopened), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS) << "closing a root is allowed and harmless";
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

// A key name may have at most 255 characters. A path may be at most 512 levels deep, counted in
// the hive, so HKEY_CLASSES_ROOT paths also count SOFTWARE\Classes: 511 levels below Classes add
// up to 513.
TEST_F(RegistryTest, KeysAndNamesAreLimitedAsOnWindows) {
  struct Case {
    const char* what;
    std::string subKey;
    LONG expected;
  } const keys[] = {
      {"name of 255", std::string(255, 'n'), ERROR_SUCCESS},
      {"name of 256", std::string(256, 'n'), ERROR_INVALID_PARAMETER},
      {"512 levels", Chain(512, "d"), ERROR_SUCCESS},
      {"513 levels", Chain(513, "d"), ERROR_INVALID_PARAMETER},
      {"511 below Classes (513 in the hive)", "SOFTWARE\\Classes\\" + Chain(511, "c"), ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : keys) {
    SCOPED_TRACE(c.what);
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, c.subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              c.expected);
    if (k) RegCloseKey(k);
  }
  HKEY deep = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, Chain(511, "d").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &deep, nullptr),
            ERROR_SUCCESS);
  HKEY tooDeep = nullptr;
  // deep sits at 511 levels, and "d\e" adds two, which gives 513, one past the limit.
  EXPECT_EQ(RegCreateKeyEx(deep, "d\\e", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &tooDeep, nullptr), ERROR_INVALID_PARAMETER)
      << "the depth counts from the hive root, not from the handle";
  // A value name may have at most 16383 characters, so 16384 is refused.
  EXPECT_EQ(RegSetValueEx(deep, std::string(16383, 'v').c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueEx(deep, std::string(16384, 'v').c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2),
            ERROR_INVALID_PARAMETER);
  RegCloseKey(deep);
  // "<no value>" rather than "<no key>" shows that the 512-level key made in the loop above opens.
  // Its unnamed value was never set.
  EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, Chain(512, "d").c_str(), ""), "<no value>") << "the deepest allowed key reads back";
  EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, Chain(511, "d").c_str(), std::string(16383, 'v').c_str()), std::string("1\0", 2));
}

TEST_F(RegistryTest, FilesBeyondTheLimitsAreRefusedByLine) {
  const std::string deep = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\" + Chain(5000, "a") + "]\n\"v\"=\"1\"\n";
  struct Case {
    const char* what;
    std::string text;
    const char* where;
  } const cases[] = {
      {"5000 levels", deep, "line 3"},
      {"name of 256", "REGEDIT4\n[HKCU\\" + std::string(256, 'k') + "]\n", "line 2"},
      {"value name of 16384", "REGEDIT4\n[HKCU\\K]\n\"" + std::string(16384, 'v') + "\"=\"1\"\n", "line 3"},
  };
  const std::string before = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Kept]\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each round starts without the bad hive that the previous round left behind.
    std::filesystem::remove(Root() / "user.reg");
    auto file = Root() / "in.reg";
    testkit::WriteFileBytes(file, c.text);
    auto st = RegImportFile(file);
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.error().message.find(c.where), std::string::npos) << st.error().message;
    EXPECT_FALSE(std::filesystem::exists(Root() / "system.reg"));

    // the same text as a hive: the hive answers ERROR_BADDB and stays as it is
    std::string hive = c.text;
    // Only the first occurrence of each root name is replaced. Each text has a single header, so
    // the whole hive then belongs to HKEY_CURRENT_USER.
    for (const char* root : {"HKEY_LOCAL_MACHINE", "HKCU"})
      if (size_t at = hive.find(root); at != std::string::npos) hive.replace(at, std::strlen(root), "HKEY_CURRENT_USER");
    testkit::WriteFileBytes(Root() / "user.reg", hive);
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "", 0, KEY_READ, &k), ERROR_BADDB);
    auto status = RegHiveStatus(HKEY_CURRENT_USER);
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().message.find(c.where), std::string::npos) << status.error().message;
    EXPECT_EQ(testkit::ReadFileBytes(Root() / "user.reg"), hive);
  }
}

// The import touches both hives. If user.reg cannot be parsed, system.reg keeps its bytes and the
// message names user.reg. After that, the failures are forced at write time instead.
TEST_F(RegistryTest, AnImportThatFailsOnOneHiveChangesNeither) {
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Before"));
  const std::string machineBefore = testkit::ReadFileBytes(Root() / "system.reg");
  auto file = Root() / "in.reg";
  testkit::WriteFileBytes(file, "REGEDIT4\n[HKLM\\SOFTWARE\\New]\n\"v\"=\"1\"\n[-HKLM\\SOFTWARE\\Before]\n[HKCU\\S]\n\"w\"=\"2\"\n");

  // the second hive cannot be read
  const std::string badUser = "REGEDIT4\r\n[HKEY_CURRENT_USER\\X]\r\n\"b\"=dword:xyz\r\n";
  testkit::WriteFileBytes(Root() / "user.reg", badUser);
  auto st = RegImportFile(file);
  ASSERT_FALSE(st.ok());
  EXPECT_NE(st.error().message.find("user.reg"), std::string::npos) << st.error().message;
  EXPECT_EQ(testkit::ReadFileBytes(Root() / "system.reg"), machineBefore);
  EXPECT_EQ(testkit::ReadFileBytes(Root() / "user.reg"), badUser);

  // the second hive cannot be written: the first one gets its old bytes back
  std::filesystem::remove(Root() / "user.reg");
  // user.reg becomes a link into a directory that does not exist, so writing through it fails
  // after the machine hive has been handled.
  std::filesystem::create_symlink(Root() / "no-such-dir" / "user.reg", Root() / "user.reg");
  ASSERT_FALSE(RegImportFile(file).ok());
  EXPECT_EQ(testkit::ReadFileBytes(Root() / "system.reg"), machineBefore);
  EXPECT_FALSE(std::filesystem::exists(Root() / "no-such-dir"));

  std::filesystem::remove(Root() / "user.reg");
  // With the link gone the same file imports. It adds New, removes Before and writes the HKCU
  // value in one go.
  ASSERT_TRUE(RegImportFile(file).ok());
  EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, "SOFTWARE\\New", "v"), std::string("1\0", 2));
  EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, "SOFTWARE\\Before", ""), "<no key>");
  EXPECT_EQ(Get(HKEY_CURRENT_USER, "S", "w"), std::string("2\0", 2));
}

// Padding in a comment line takes the text past kMaxRegFileSize. As a hive it answers ERROR_BADDB,
// and as an import file it is refused. Both messages mention the limit, and the refused import
// creates no user.reg.
TEST_F(RegistryTest, HivesAndImportFilesOverTheSizeLimitAreRefused) {
  const std::string padded = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n\"v\"=\"1\"\r\n;" + std::string(kMaxRegFileSize, 'x');
  testkit::WriteFileBytes(Root() / "user.reg", padded);
  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "K", 0, KEY_READ, &k), ERROR_BADDB);
  auto status = RegHiveStatus(HKEY_CURRENT_USER);
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().message.find("limit"), std::string::npos) << status.error().message;
  std::filesystem::remove(Root() / "user.reg");

  auto file = Root() / "in.reg";
  testkit::WriteFileBytes(file, padded);
  auto st = RegImportFile(file);
  ASSERT_FALSE(st.ok());
  EXPECT_NE(st.error().message.find("limit"), std::string::npos) << st.error().message;
  EXPECT_FALSE(std::filesystem::exists(Root() / "user.reg"));

  // a value whose hex text would take the hive past the limit
  k = Create(HKEY_CURRENT_USER, "K");
  const std::string before = testkit::ReadFileBytes(Root() / "user.reg");
  // Each byte is written as two hex digits and a comma. With limit L, L/3+1 bytes need 3·(L/3+1)−1
  // characters, which is at least L before the name and line breaks. The write is refused with
  // ERROR_CANTWRITE and the file keeps its old bytes.
  const std::string big(kMaxRegFileSize / 3 + 1, '\x5a');
  EXPECT_EQ(RegSetValueEx(k, "big", 0, REG_BINARY, reinterpret_cast<const BYTE*>(big.data()), static_cast<DWORD>(big.size())),
            ERROR_CANTWRITE);
  EXPECT_EQ(testkit::ReadFileBytes(Root() / "user.reg"), before);
  RegCloseKey(k);
}
