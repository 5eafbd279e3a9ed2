// Reading conformance of the profile functions. Each row carries its case id
// and where the behaviour is pinned: [T] a conformance test that passes on
// Windows, [T*] Windows behaviour that Wine misses, [W] Wine's implementation
// only ("unverified" until checked on Windows), [D] documentation.
// The reading tables run with CRLF and with CR-only line ends.
#include <gtest/gtest.h>

#include "ProfileFixture.h"
#include "compat/LastError.h"
#include "compat/Profile.h"

using namespace compat;
using namespace profiletest;

namespace {

// Each test runs once per line-end string. Put writes fixture text into the current directory with
// every '|' replaced by GetParam().
class ProfileRead : public ProfileFixture, public ::testing::WithParamInterface<std::string> {
 protected:
  void Put(const std::string& name, const std::string& text) { testkit::WriteFileBytes(CwdFile(name), Lines(text, GetParam())); }
};

// The name lambda gives the two instances readable suffixes, CRLF and CR, instead of numeric
// indices.
INSTANTIATE_TEST_SUITE_P(LineEnds, ProfileRead, ::testing::Values("\r\n"s, "\r"s),
                         [](const auto& info) { return info.param == "\r\n" ? "CRLF" : "CR"; });

// The ".\\" prefix makes the path relative to the current directory, which the fixture points at
// <root>/cwd. A bare name goes to the Windows directory instead (see A25).
constexpr const char* kIni = ".\\winetest.ini";

// One GetPrivateProfileString call and its expected result. The buffer holds only the bytes the
// call writes; Buffer::Expect fills the rest with the sentinel.
struct GetStrRow {
  const char* id;
  const char* tag;
  const char* section;
  const char* key;
  const char* def;
  std::uint32_t size;
  const char* file;
  std::uint32_t ret;
  std::string buffer;  // bytes written; the rest must keep the sentinel
};

TEST_P(ProfileRead, GetPrivateProfileStringFixtureA) {
  // In fixture A, name3 has no '=' and section2 has no keys; the rows below rely on both.
  Put("winetest.ini", "[section1]|name1=val1|name2=\"val2\"|name3|name4=a|[section2]|");
  // A1: a null section lists section names, each ending in a NUL, plus a final NUL (19 bytes); the
  // return of 18 leaves out that final NUL. A6 and A7: trailing blanks of the default are trimmed,
  // so "one two  " gives 7. A9: name3 is not listed. A16: size 0 writes nothing. A17: size 4 gives
  // "val", returning 3. A21/A22: a truncated 16-byte list ends in two NULs and returns 14, which
  // is size minus 2. A23: quotes are stripped. A24: key lookup ignores case.
  const GetStrRow rows[] = {
      {"A1", "[T]", nullptr, "name1", "default", 260, kIni, 18, "section1\0section2\0\0"s},
      {"A2", "[T]", "", "name1", "default", 260, kIni, 7, "default\0"s},
      {"A3", "[T]", "notasection", "name1", "default", 260, kIni, 7, "default\0"s},
      {"A4", "[T]", "", "name1", nullptr, 260, kIni, 0, "\0"s},
      {"A5", "[T]", "", "name1", "", 260, kIni, 0, "\0"s},
      {"A6", "[T]", "", "name1", "default  ", 260, kIni, 7, "default\0"s},
      {"A7", "[T]", "", "name1", "one two  ", 260, kIni, 7, "one two\0"s},
      {"A8", "[T]", "", "name1", "one two", 260, kIni, 7, "one two\0"s},
      {"A9", "[T]", "section1", nullptr, "default", 260, kIni, 18, "name1\0name2\0name4\0\0"s},
      {"A10", "[T]", "section1", "", "default", 260, kIni, 7, "default\0"s},
      {"A11", "[T]", "section1", "notakey", "default", 260, kIni, 7, "default\0"s},
      {"A12a", "[T]", "section1", "", nullptr, 260, kIni, 0, "\0"s},
      {"A12b", "[T]", "section1", "", "", 260, kIni, 0, "\0"s},
      {"A12c", "[T]", "section1", "", "default  ", 260, kIni, 7, "default\0"s},
      {"A13", "[T]", "section1", "name1", "default", 260, nullptr, 7, "default\0"s},
      {"A14", "[T]", "section1", "name1", "default", 260, "", 7, "default\0"s},
      {"A15", "[T]", "section1", "name1", "default", 260, "nonexistent", 7, "default\0"s},
      {"A16", "[T]", "section1", "name1", "default", 0, kIni, 0, ""s},
      {"A17", "[T]", "section1", "name1", "default", 4, kIni, 3, "val\0"s},
      {"A18", "[T]", "section1", "name1", "default", 5, kIni, 4, "val1\0"s},
      {"A19", "[T]", "section1", "name4", "default", 260, kIni, 1, "a\0"s},
      {"A20", "[T]", "section1", "name4", "default", 1, kIni, 0, "\0"s},
      {"A21", "[T] return, [T*] bytes", nullptr, "name1", "default", 16, kIni, 14, "section1\0secti\0\0"s},
      {"A22", "[T] return, [T*] bytes", "section1", nullptr, "default", 16, kIni, 14, "name1\0name2\0na\0\0"s},
      {"A23", "[T]", "section1", "name2", "default", 260, kIni, 4, "val2\0"s},
      {"A24", "[T]", "section1", "NaMe1", "default", 260, kIni, 4, "val1\0"s},
      {"A26", "[T]", "section2", "DoesntExist", "", 260, kIni, 0, "\0"s},
      {"K2", "[W] unverified", " section1 ", " name1 ", "default", 260, kIni, 4, "val1\0"s},
      {"K11", "[W] unverified", "section1", "name3", "default", 260, kIni, 7, "default\0"s},
      {"K12", "[W] unverified", "notasection", nullptr, "default", 260, kIni, 7, "default\0"s},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.id) + " " + r.tag);
    Buffer buf;
    // The return value and the whole 300-byte buffer are both checked, so a byte written past the
    // expected end shows up as a lost sentinel.
    EXPECT_EQ(GetPrivateProfileString(r.section, r.key, r.def, buf.data, r.size, r.file), r.ret);
    EXPECT_EQ(buf.Whole(), Buffer::Expect(r.buffer));
  }
}

TEST_P(ProfileRead, BareNameMeansTheWindowsDirectoryA25) {
  Put("winetest.ini", "[section1]|name1=val1|");
  Buffer buf;
  // A bare file name is not looked up in the current directory, even though winetest.ini exists
  // there, so the default comes back with length 7.
  EXPECT_EQ(GetPrivateProfileString("section1", "name1", "default", buf.data, 260, "winetest.ini"), 7u) << "A25 [T]";
  EXPECT_EQ(buf.Whole(), Buffer::Expect("default\0"s));
  testkit::WriteFileBytes(WinDirFile("winetest.ini"), Lines("[section1]|name1=windir|", GetParam()));
  // Once the same name exists in the Windows directory it is found there; 6 is strlen("windir").
  EXPECT_EQ(GetPrivateProfileString("section1", "name1", "default", buf.data, 260, "winetest.ini"), 6u);
  EXPECT_EQ(std::string(buf.data), "windir");
  // [W] unverified: a relative path with a separator goes against the current directory.
  testkit::WriteFileBytes(CwdFile("sub/x.ini"), Lines("[s]|k=sub|", GetParam()));
  // Both backslash and forward-slash separators resolve against the current directory.
  EXPECT_EQ(profile::ReadString("sub\\x.ini", "s", "k"), "sub");
  EXPECT_EQ(profile::ReadString("./sub/x.ini", "s", "k"), "sub");
}

TEST_P(ProfileRead, KeyEnumerationAndAppendFixtureB) {
  // The file ends with the NUL of the C string that wrote it [T].
  testkit::WriteFileBytes(CwdFile("b.ini"), Lines("[s]|name1=val1|name2=|name3|name4=val4|\0"s, GetParam()));
  Buffer buf;
  // 18 bytes is "name1\0name2\0name4\0": name3 has no '=' and is skipped, and the final NUL is not
  // counted.
  EXPECT_EQ(GetPrivateProfileString("s", nullptr, "", buf.data, 100, ".\\b.ini"), 18u) << "B1 [T]";
  EXPECT_EQ(buf.Whole(), Buffer::Expect("name1\0name2\0name4\0\0"s));
  // Appending must not be confused by the trailing NUL: name5 becomes a fourth listed key, adding
  // 6 bytes for a return of 24.
  ASSERT_TRUE(WritePrivateProfileString("s", "name5", "val5", ".\\b.ini"));
  Buffer after;
  EXPECT_EQ(GetPrivateProfileString("s", nullptr, "", after.data, 100, ".\\b.ini"), 24u) << "B2 [T]";
  EXPECT_EQ(after.Whole(), Buffer::Expect("name1\0name2\0name4\0name5\0\0"s));
}

TEST_P(ProfileRead, OddSectionsAndEmptyKeyNamesFixtureC) {
  // Fixture C has a key before any header, an empty "[]" header, and a line with an empty key
  // "=val_no_key".
  Put("c.ini", "|key=val_no_section|[]|key=val_e_section|[s]|=val_no_key|[t]|");
  // An empty section name finds the "[]" section, not the lines before the first header.
  EXPECT_EQ(profile::ReadString(".\\c.ini", "", "key"), "val_e_section") << "C1 [T*]";
  EXPECT_EQ(profile::ReadString(".\\c.ini", "s", ""), "val_no_key") << "C2 [T]";
  // [W] unverified: keys before the first header are never listed as a section.
  EXPECT_EQ(profile::SectionNames(".\\c.ini"), (std::vector<std::string>{"s", "t"}));
}

TEST_P(ProfileRead, GetPrivateProfileSectionFixtureD) {
  Put("d.ini", "[section1]|name1=val1|name2=|name3|name4=val4|[section2]|[section3]|=val5|");
  const char* f = ".\\d.ini";
  {
    SCOPED_TRACE("D1-D4 [T]");
    Buffer buf;
    // A null section and/or a null buffer each return 0 with ERROR_INVALID_PARAMETER. The buffer
    // check after the loop shows the call did not write into it.
    const struct { const char* section; char* buffer; } bad[] = {
        {nullptr, nullptr}, {nullptr, buf.data}, {"section1", nullptr}};
    for (const auto& b : bad) {
      // The last error is seeded with a nonzero value so that a call which leaves the last error
      // unchanged is caught.
      SetLastError(0xdeadbeef);
      EXPECT_EQ(GetPrivateProfileSection(b.section, b.buffer, 100, f), 0u);
      EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(buf.Whole(), Buffer::Expect(""));
  }
  struct Row {
    const char* id;
    const char* tag;
    const char* section;
    std::uint32_t size;
    const char* file;
    std::uint32_t ret;
    std::string buffer;
    std::uint32_t lastError;
  };
  // Unlike the key list, a section dump includes the bare "name3" line. D7: 11+7+6+11 = 35 bytes,
  // without the final NUL. D8 keeps the empty key, so "=val5" counts 6 bytes. D9: a 24-byte buffer
  // cuts "name3" to "name" and returns 22, which is size minus 2. D5: a null file sets
  // ERROR_FILE_NOT_FOUND, while the successful reads reset it to ERROR_SUCCESS.
  const Row rows[] = {
      {"D5", "[T], LastError [T*]", "section1", 100, nullptr, 0, "\0"s, ERROR_FILE_NOT_FOUND},
      {"D6", "[T]", "section2", 100, f, 0, "\0"s, ERROR_SUCCESS},
      {"D7", "[T]", "section1", 100, f, 35, "name1=val1\0name2=\0name3\0name4=val4\0\0"s, ERROR_SUCCESS},
      {"D8", "[T]", "section3", 100, f, 6, "=val5\0\0"s, ERROR_SUCCESS},
      {"D9", "[T]", "section1", 24, f, 22, "name1=val1\0name2=\0name\0\0"s, ERROR_SUCCESS},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.id) + " " + r.tag);
    Buffer buf;
    SetLastError(0xdeadbeef);
    EXPECT_EQ(GetPrivateProfileSection(r.section, buf.data, r.size, r.file), r.ret);
    EXPECT_EQ(buf.Whole(), Buffer::Expect(r.buffer));
    EXPECT_EQ(GetLastError(), r.lastError);
  }
}

TEST_P(ProfileRead, SectionKeepsQuotesAndLeavesOutCommentsW) {
  Put("d.ini", "[s]|; note|  k = \"v\" |;x=1|[t]|");
  Buffer buf;
  // Comment lines are dropped and blanks around key and value are trimmed, but quotes stay:
  // "k=\"v\"" is 5 bytes plus its NUL.
  EXPECT_EQ(GetPrivateProfileSection("s", buf.data, 100, ".\\d.ini"), 6u) << "[W] unverified";
  EXPECT_EQ(buf.Whole(), Buffer::Expect("k=\"v\"\0\0"s));
}

TEST_P(ProfileRead, GetPrivateProfileSectionNamesFixtureE) {
  // The blanks inside "[ section1 ]" are trimmed, so the first name is "section1".
  Put("e.ini", "[ section1 ]|[section2]|[section3]|");
  struct Row {
    const char* id;
    const char* tag;
    std::uint32_t size;
    const char* file;
    std::uint32_t ret;
    std::string buffer;
  };
  // The full list "section1\0section2\0section3\0\0" is 28 bytes. With size 29 it fits and returns
  // 27. With size 28 it still fits, but the return is 26 (size minus 2), the value used for
  // truncation. Size 27 cuts "section3" to "section" and returns 25. A missing file writes one NUL
  // and returns 0.
  const Row rows[] = {
      {"E1", "[T]", 29, ".\\e.ini", 27, "section1\0section2\0section3\0\0"s},
      {"E2", "[T]", 28, ".\\e.ini", 26, "section1\0section2\0section3\0\0"s},
      {"E3", "[T]", 27, ".\\e.ini", 25, "section1\0section2\0section\0\0"s},
      {"E4", "[T]", 10, ".\\missing.ini", 0, "\0"s},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.id) + " " + r.tag);
    Buffer buf;
    EXPECT_EQ(GetPrivateProfileSectionNames(buf.data, r.size, r.file), r.ret);
    EXPECT_EQ(buf.Whole(), Buffer::Expect(r.buffer));
  }
  // The C++ API returns the whole list, with no buffer size to truncate against.
  EXPECT_EQ(profile::SectionNames(".\\e.ini"), (std::vector<std::string>{"section1", "section2", "section3"}))
      << "the C++ API returns the whole list";
}

TEST_P(ProfileRead, ParsingRulesK) {
  // The "\x1A" "v2" split stops the hex escape from swallowing the letter 'v'. Fixture K mixes a
  // header with text after ']', a '[' line without ']', quoted values, a comment, and ^Z and VT
  // bytes used as blanks.
  Put("k.ini",
      "[s]|  key =  value one  |;x=1|q1='x'|q2=\"a\"b\"|q3=\"x|q4=\"|"
      "[ a ] junk|k=in a|[nobracket|[b]|\x1Akey2\x1A=\x1A" "v2\x0B|");
  const char* f = ".\\k.ini";
  struct Row {
    const char* id;
    const char* section;
    const char* key;
    std::string value;
  };
  // Quote rule: one matching pair of single or double quotes around the whole value is stripped.
  // q2 loses only its outer pair, q3's unmatched leading quote stays, and a lone quote in q4 is
  // kept.
  const Row rows[] = {
      {"K1 [W] unverified", "s", "key", "value one"},
      {"K1 ^Z and VT are blanks [W] unverified", "b", "key2", "v2"},
      {"K3 [W] unverified: direct lookup finds ;x", "s", ";x", "1"},
      {"K4 [W] unverified", "s", "q1", "x"},
      {"K4 [W] unverified", "s", "q2", "a\"b"},
      {"K4 [W] unverified", "s", "q3", "\"x"},
      {"K4 [W] unverified: one quote is no pair", "s", "q4", "\""},
      {"K6 [W] unverified", "a", "k", "in a"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    Buffer buf;
    auto n = GetPrivateProfileString(r.section, r.key, "default", buf.data, 260, f);
    // The return value equals the value's length without its NUL.
    EXPECT_EQ(n, r.value.size());
    EXPECT_EQ(buf.Whole(), Buffer::Expect(r.value + '\0'));
  }
  // ";x" can be read directly but is not listed as a key, because enumeration skips comment lines.
  EXPECT_EQ(profile::KeyNames(f, "s"), (std::vector<std::string>{"key", "q1", "q2", "q3", "q4"})) << "K3: comment not listed";
  EXPECT_EQ(profile::SectionLines(f, "a"), (std::vector<std::string>{"k=in a", "[nobracket"})) << "K6: '[' without ']' is a key line";
  // The default follows the value rules: trailing blanks go first, then the quote pair.
  EXPECT_EQ(profile::ReadString(f, "s", "missing", "'quoted'  "), "quoted") << "K4: the default loses its quotes [W] unverified";
}

TEST_P(ProfileRead, GetPrivateProfileIntFixtureG) {
  struct Row {
    const char* id;
    const char* tag;
    const char* value;  // nullptr: key missing
    int def;
    std::uint32_t ret;
  };
  // Returns are unsigned 32-bit, so -1 reads as 4294967295. 4294967296 and 4294967297 wrap to 0
  // and 1, and -4294967297 wraps to 4294967295. Parsing stops at the first non-digit, so
  // "42A94967297" gives 42 and "B4294967297" gives 0. An empty value (G8) gives the default.
  const Row rows[] = {
      {"G1", "[T]", nullptr, -1, 4294967295u}, {"G1", "[T]", nullptr, 1, 1},
      {"G2", "[T]", "-1", 5, 4294967295u},     {"G3", "[T]", "1", 5, 1},
      {"G3", "[T]", "+1", 5, 1},               {"G4", "[T]", "4294967296", 5, 0},
      {"G4", "[T]", "4294967297", 5, 1},       {"G5", "[T]", "-4294967297", 5, 4294967295u},
      {"G6", "[T]", "42A94967297", 5, 42},     {"G7", "[T]", "B4294967297", 5, 0},
      {"G8", "[W] unverified", "", 7, 7},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.id) + " " + r.tag + " " + (r.value ? r.value : "(missing)"));
    // g.ini is rewritten for every row. A null value writes the section with no key, so the
    // default is returned.
    Put("g.ini", r.value ? "[Test]|ProfileInt=" + std::string(r.value) + "|" : "[Test]|");
    EXPECT_EQ(GetPrivateProfileInt("Test", "ProfileInt", r.def, ".\\g.ini"), r.ret);
  }
  EXPECT_EQ(GetPrivateProfileInt(nullptr, "ProfileInt", 3, ".\\g.ini"), 3u) << "G1: NULL section";
  EXPECT_EQ(GetPrivateProfileInt("Test", nullptr, 3, ".\\g.ini"), 3u) << "G1: NULL key";
  // With the file missing, the default -2 is returned and shows as 4294967294.
  EXPECT_EQ(GetPrivateProfileInt("Test", "ProfileInt", -2, ".\\missing.ini"), 4294967294u) << "G1: missing file";
}

TEST_P(ProfileRead, WinIniFunctionsUseTheWindowsDirectory) {
  testkit::WriteFileBytes(WinDirFile("WIN.INI"), Lines("[windows]|device=pdf|n=12|", GetParam()));
  Buffer buf;
  EXPECT_EQ(GetProfileString("windows", "device", "", buf.data, 260), 3u);
  EXPECT_EQ(std::string(buf.data), "pdf");
  EXPECT_EQ(GetProfileInt("windows", "n", 0), 12u);
  // A null file name selects WIN.INI in the Windows directory, the same file GetProfileString and
  // GetProfileInt read.
  EXPECT_EQ(GetPrivateProfileInt("windows", "n", 0, nullptr), 12u) << "file NULL means win.ini";
}

}  // namespace
