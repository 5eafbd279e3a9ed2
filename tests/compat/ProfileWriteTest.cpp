// Writing conformance of the profile functions; files are compared byte for
// byte. Tags as in ProfileReadTest.cpp.
#include <gtest/gtest.h>

#include <fstream>

#include "ProfileFixture.h"
#include "compat/LastError.h"
#include "compat/Profile.h"

using namespace compat;
using namespace profiletest;
namespace fs = std::filesystem;

namespace {

class ProfileWrite : public ProfileFixture {
 protected:
  std::string Cwd(const std::string& name) const { return testkit::ReadFileBytes(CwdFile(name)); }
};

TEST_F(ProfileWrite, RejectedAndEmptyCallsFixtureF) {
  const char* f = ".\\f.ini";
  SetLastError(0);
  // With a null section and no file, the call fails with ERROR_FILE_NOT_FOUND and creates nothing.
  EXPECT_FALSE(WritePrivateProfileString(nullptr, "key", "string", f)) << "F1 [T]";
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(fs::exists(CwdFile("f.ini")));

  testkit::WriteFileBytes(CwdFile("f.ini"), "");
  // An existing empty file makes no difference: the call still fails and the file stays empty.
  EXPECT_FALSE(WritePrivateProfileString(nullptr, "key", "string", f)) << "F2 [T]";
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Cwd("f.ini"), "");

  struct Row {
    const char* id;
    const char* tag;
    const char* key;
    const char* value;
    std::string after;
  };
  // On a missing file, deleting a section (null key) or a key (null value) still creates an empty
  // file and succeeds. An empty value writes the section and a "key=" line.
  const Row created[] = {
      {"F3", "[T*]", nullptr, "string", ""},
      {"F4", "[T*]", "key", nullptr, ""},
      {"F5", "[T]", "key", "", "[App]\r\nkey=\r\n"},
  };
  for (const auto& r : created) {
    SCOPED_TRACE(std::string(r.id) + " " + r.tag);
    // The file is removed so each row starts from no file at all.
    fs::remove(CwdFile("new.ini"));
    EXPECT_TRUE(WritePrivateProfileString("App", r.key, r.value, ".\\new.ini"));
    ASSERT_TRUE(fs::exists(CwdFile("new.ini")));
    EXPECT_EQ(Cwd("new.ini"), r.after);
  }

  SetLastError(0);
  // An empty file name fails with ERROR_ACCESS_DENIED rather than ERROR_FILE_NOT_FOUND.
  EXPECT_FALSE(WritePrivateProfileString("App", "key", "string", "")) << "F6 [T]";
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  // A bare name is written in the Windows directory, not the current one.
  EXPECT_TRUE(WritePrivateProfileString("App", "key", "string", "win1.tmp")) << "F7 [T]";
  EXPECT_EQ(testkit::ReadFileBytes(WinDirFile("win1.tmp")), "[App]\r\nkey=string\r\n");
  EXPECT_FALSE(fs::exists(CwdFile("win1.tmp")));
}

TEST_F(ProfileWrite, SequenceOfWritesAndDeletesF8toF13) {
  const char* f = ".\\seq.ini";
  const struct { const char* s; const char* k; const char* v; } writes[] = {
      {"App1", "key1", "string1"}, {"App1", "key2", "string2"}, {"App1", "key3", "string3"},
      {"App2", "key4", "string4"}, {"App3", "key5", "string5"}};
  // New keys go at the end of their section, and new sections at the end of the file, in the order
  // written.
  for (const auto& w : writes) ASSERT_TRUE(WritePrivateProfileString(w.s, w.k, w.v, f));
  const std::string app2and3 = "[App2]\r\nkey4=string4\r\n[App3]\r\nkey5=string5\r\n";
  EXPECT_EQ(Cwd("seq.ini"), "[App1]\r\nkey1=string1\r\nkey2=string2\r\nkey3=string3\r\n" + app2and3) << "F8 [T]";

  struct Step {
    const char* id;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
  };
  // F10 deletes a key that is already gone: it succeeds and changes nothing. F11 has a null key,
  // so the whole section is deleted and the value is ignored. F13 deletes the last key but keeps
  // the section header.
  const Step steps[] = {
      {"F9 [T]", "App1", "key2", nullptr, "[App1]\r\nkey1=string1\r\nkey3=string3\r\n" + app2and3},
      {"F10 [T]", "App1", "key2", nullptr, "[App1]\r\nkey1=string1\r\nkey3=string3\r\n" + app2and3},
      {"F11 [T]", "App1", nullptr, "string1", app2and3},
      {"F12 [T]", "App2", nullptr, nullptr, "[App3]\r\nkey5=string5\r\n"},
      {"F13 [T]", "App3", "key5", nullptr, "[App3]\r\n"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.id);
    EXPECT_TRUE(WritePrivateProfileString(s.section, s.key, s.value, f));
    EXPECT_EQ(Cwd("seq.ini"), s.after);
  }
}

TEST_F(ProfileWrite, UnwritableOrMissingDirectoryFailsF15) {
  // Native paths the process cannot create files in, even as root.
  const char* bad[] = {"/proc/moxfremd-test.ini", "C:\\no\\such\\dir\\x.ini"};
  const unsigned char bytes[] = {1, 2, 3};
  // Every writer must fail for both paths: one in a directory that refuses new files, one whose
  // directories do not exist.
  for (const char* f : bad) {
    SCOPED_TRACE(f);
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", f));
    EXPECT_FALSE(WritePrivateProfileSection("s", "k=v\0", f));
    EXPECT_FALSE(WritePrivateProfileStruct("s", "k", bytes, 3, f));
  }
  // The missing directories are not created.
  EXPECT_FALSE(fs::exists(Root() / "drive_c/no"));
  // A failed write must not leave a temporary file in the current directory.
  EXPECT_TRUE(fs::is_empty(Root() / "cwd")) << "no temporary file left behind";
}

TEST_F(ProfileWrite, EditsKeepUntouchedLinesByteForByteK7K8K9) {
  // Mixed line ends, a comment, blank lines, odd spacing and no final line end.
  const std::string before =
      "; head\n\n[One]\r\n  Key = old \r\n;c=1\n\r\n[Two]\rx=1\r\t\r[Three]\nlast=1";
  testkit::WriteFileBytes(CwdFile("k.ini"), before);
  const char* f = ".\\k.ini";
  struct Step {
    const char* id;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
  };
  // Steps build on each other. Lookup ignores case, but the line keeps its "  Key =" spelling and
  // its CRLF, while " old " becomes "new". The new key goes after the last key line, ahead of the
  // comment and blank line, with leading blanks of "  v2" dropped. A last line without a line end
  // gets CRLF before the added line. Deleting "Two" removes its header and every line up to
  // "[Three]", including the "\t" line.
  const Step steps[] = {
      {"K7 [W] unverified: spelling and place kept, own line end kept", "one", "KEY", "new",
       "; head\n\n[One]\r\n  Key =new\r\n;c=1\n\r\n[Two]\rx=1\r\t\r[Three]\nlast=1"},
      {"K7 [T]: new key after the last key, before comment and blank line; K8 [W] unverified", "One", "k2", "  v2",
       "; head\n\n[One]\r\n  Key =new\r\nk2=v2\r\n;c=1\n\r\n[Two]\rx=1\r\t\r[Three]\nlast=1"},
      {"K7: new key after a last line without line end", "Three", "n", "1",
       "; head\n\n[One]\r\n  Key =new\r\nk2=v2\r\n;c=1\n\r\n[Two]\rx=1\r\t\r[Three]\nlast=1\r\nn=1\r\n"},
      {"K7 [T]: new section at the end", "Four", "a", "b",
       "; head\n\n[One]\r\n  Key =new\r\nk2=v2\r\n;c=1\n\r\n[Two]\rx=1\r\t\r[Three]\nlast=1\r\nn=1\r\n[Four]\r\na=b\r\n"},
      {"K9: deleting a section keeps the rest", "Two", nullptr, nullptr,
       "; head\n\n[One]\r\n  Key =new\r\nk2=v2\r\n;c=1\n\r\n[Three]\nlast=1\r\nn=1\r\n[Four]\r\na=b\r\n"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.id);
    EXPECT_TRUE(WritePrivateProfileString(s.section, s.key, s.value, f));
    EXPECT_EQ(Cwd("k.ini"), s.after);
  }
}

TEST_F(ProfileWrite, ValuesThatWouldAddLinesOrSectionsAreRefused) {
  const std::string before = "[s]\r\nk=v\r\n";
  testkit::WriteFileBytes(CwdFile("r.ini"), before);
  const char* f = ".\\r.ini";
  // Each row would add a line or a header if written as is: CR or LF in any name or value, '=' in
  // a key, or a key "[t" with value "x]", which would write the line "[t=x]". A rejected delete
  // with a bad key or section is refused the same way.
  const struct { const char* section; const char* key; const char* value; } bad[] = {
      {"s", "k", "x\r\n[evil]\r\nk=1"}, {"s", "k", "x\ry"},  {"s", "k", "x\ny"},
      {"s\r\n[t]", "k", "v"},           {"s", "a\nb", "v"},  {"s", "a=b", "v"},
      {"s", "[t", "x]"},                {"s", "a\nb", nullptr}, {"s\n", nullptr, nullptr},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(std::string(b.section) + "|" + (b.key ? b.key : "(null)") + "|" + (b.value ? b.value : "(null)"));
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileString(b.section, b.key, b.value, f));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Cwd("r.ini"), before);
  }
  // Section data is checked line by line: a "[t]" entry, or an entry with an embedded CRLF, is
  // refused.
  EXPECT_FALSE(WritePrivateProfileSection("s", "a=1\0[t]\0", f));
  EXPECT_FALSE(WritePrivateProfileSection("s", "a=1\r\nb=2\0", f));
  EXPECT_EQ(Cwd("r.ini"), before);
  // An embedded NUL can only reach the C++ API, since a C string would stop there; it is refused
  // as InvalidArgument.
  auto st = profile::WriteString(f, "s", "k", std::string("a\0b", 3));
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, support::Errc::InvalidArgument);
  // Structure characters that cannot change the structure are fine.
  EXPECT_TRUE(WritePrivateProfileString("s", "k", "a=b]; [c", f));
  EXPECT_EQ(profile::ReadString(f, "s", "k"), "a=b]; [c");
}

TEST_F(ProfileWrite, WritePrivateProfileSectionK13) {
  testkit::WriteFileBytes(CwdFile("w.ini"), "[s]\r\n; keep me\r\nold1=1\r\nbare\r\nold2=2\r\n\r\n[t]\r\nx=1\r\n");
  const char* f = ".\\w.ini";
  // "S" matches "[s]", and the header keeps its spelling. The key and bare lines are replaced,
  // while the comment and the blank line before "[t]" stay.
  EXPECT_TRUE(WritePrivateProfileSection("S", "k1=v1\0k2=v2\0", f)) << "K13 [D]; comments kept [D] unverified";
  EXPECT_EQ(Cwd("w.ini"), "[s]\r\n; keep me\r\nk1=v1\r\nk2=v2\r\n\r\n[t]\r\nx=1\r\n");
  EXPECT_TRUE(WritePrivateProfileSection("u", "a=1\0", f)) << "a missing section goes at the end";
  EXPECT_EQ(Cwd("w.ini"), "[s]\r\n; keep me\r\nk1=v1\r\nk2=v2\r\n\r\n[t]\r\nx=1\r\n[u]\r\na=1\r\n");
  EXPECT_TRUE(WritePrivateProfileSection("t", nullptr, f)) << "NULL data deletes the section";
  EXPECT_EQ(Cwd("w.ini"), "[s]\r\n; keep me\r\nk1=v1\r\nk2=v2\r\n\r\n[u]\r\na=1\r\n");
  // The C++ WriteSection takes whole lines and replaces the section's content with them.
  EXPECT_TRUE(profile::WriteSection(f, "u", {"b=2", "c=3"}));
  EXPECT_EQ(profile::SectionLines(f, "u"), (std::vector<std::string>{"b=2", "c=3"}));
}

TEST_F(ProfileWrite, StructsFixtureH) {
  const char* f = ".\\h.ini";
  const char data[] = "abacus";  // 7 bytes with the NUL
  // The 7 bytes are stored as two hex digits each, followed by two more digits that the reader
  // checks, giving 16 digits.
  EXPECT_TRUE(WritePrivateProfileStruct("s", "key", data, 7, f)) << "H1 [T]";
  EXPECT_EQ(Cwd("h.ini"), "[s]\r\nkey=616261637573006F\r\n");

  char out[16];
  std::memset(out, kSentinel, sizeof out);
  EXPECT_TRUE(GetPrivateProfileStruct("s", "key", out, 7, f)) << "H2 [T]";
  // Exactly 7 bytes are written back; the eighth byte still holds the sentinel.
  EXPECT_EQ(std::string(out, 8), "abacus\0"s + kSentinel);
  // Any length other than the stored one fails with ERROR_BAD_LENGTH, whether it is one shorter or
  // one longer.
  for (std::uint32_t len : {6u, 8u}) {
    SetLastError(0);
    EXPECT_FALSE(GetPrivateProfileStruct("s", "key", out, len, f)) << "H2 length " << len;
    EXPECT_EQ(GetLastError(), ERROR_BAD_LENGTH) << "[T*]";
  }
  Buffer buf;
  EXPECT_EQ(GetPrivateProfileString("s", "key", "", buf.data, 260, f), 16u) << "H3 [T]";
  EXPECT_EQ(buf.Whole(), Buffer::Expect("616261637573006F\0"s));

  const struct { const char* stored; std::uint32_t error; } broken[] = {
      {"616261637573006E", ERROR_INVALID_DATA},  // checksum off by one
      {"61626163757300G6", ERROR_INVALID_DATA},  // not hex
      {"616261637573006F0", ERROR_BAD_LENGTH},   // one digit too many
  };
  // Each broken value makes the read fail without writing any byte of the output buffer.
  for (const auto& b : broken) {
    SCOPED_TRACE(std::string("H4 [T], LastError [T*]: ") + b.stored);
    ASSERT_TRUE(WritePrivateProfileString("s", "key", b.stored, f));
    std::memset(out, kSentinel, sizeof out);
    SetLastError(0);
    EXPECT_FALSE(GetPrivateProfileStruct("s", "key", out, 7, f));
    EXPECT_EQ(GetLastError(), b.error);
    EXPECT_EQ(std::string(out, 16), std::string(16, kSentinel));
  }
  // Null data deletes the key and leaves the section header.
  EXPECT_TRUE(WritePrivateProfileStruct("s", "key", nullptr, 7, f)) << "H5 [T]";
  EXPECT_EQ(Cwd("h.ini"), "[s]\r\n");
  EXPECT_FALSE(GetPrivateProfileStruct("s", "key", out, 7, ".\\missing.ini")) << "H6 [T]";
}

TEST_F(ProfileWrite, ReadsAreFreshFixtureI) {
  const char* f = ".\\i.ini";
  testkit::WriteFileBytes(CwdFile("i.ini"), "[s]\r\nn=123\r\n");
  EXPECT_EQ(GetPrivateProfileInt("s", "n", 0, f), 123u);
  // Same size and, most likely, the same modification second, so a read that returned 123 here
  // would show a cache keyed on time and size.
  testkit::WriteFileBytes(CwdFile("i.ini"), "[s]\r\nn=124\r\n");  // same second, same size
  EXPECT_EQ(GetPrivateProfileInt("s", "n", 0, f), 124u) << "I1 [T]";
  {
    // The append-mode stream keeps the file open for the whole block. Reads and the write must
    // still work while it is held.
    std::ofstream holder(CwdFile("i.ini"), std::ios::app);  // I3: another writer holds it open
    EXPECT_EQ(GetPrivateProfileInt("s", "n", 0, f), 124u) << "I3 [T]";
    EXPECT_TRUE(WritePrivateProfileString("s", "n", "125", f)) << "I4 not emulated: no sharing violation";
  }
  EXPECT_EQ(GetPrivateProfileInt("s", "n", 0, f), 125u);
  fs::remove(CwdFile("i.ini"));
  // Once the file is removed, the default comes back rather than the last value read.
  EXPECT_EQ(GetPrivateProfileInt("s", "n", 7, f), 7u) << "I2 [T]";
}

TEST_F(ProfileWrite, AllNullFlushReturnsFalseFixtureJ) {
  testkit::WriteFileBytes(CwdFile("j.ini"), "[s]\r\nk=v\r\n");
  // All-null arguments to either writer return false, and the file stays as it was.
  EXPECT_FALSE(WritePrivateProfileString(nullptr, nullptr, nullptr, ".\\j.ini")) << "J [D]";
  EXPECT_FALSE(WritePrivateProfileSection(nullptr, nullptr, ".\\j.ini")) << "J [D]";
  EXPECT_EQ(Cwd("j.ini"), "[s]\r\nk=v\r\n");
}

TEST_F(ProfileWrite, WriteThroughSymlinkKeepsTheLinkAndMode) {
  testkit::WriteFileBytes(CwdFile("real.ini"), "[s]\r\n");
  fs::permissions(CwdFile("real.ini"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(CwdFile("real.ini"), CwdFile("link.ini"));
  // Writing through the link must update the target in place. The link stays a symlink, and the
  // target keeps its owner/group permissions.
  EXPECT_TRUE(WritePrivateProfileString("s", "k", "v", ".\\link.ini"));
  EXPECT_TRUE(fs::is_symlink(CwdFile("link.ini")));
  EXPECT_EQ(Cwd("real.ini"), "[s]\r\nk=v\r\n");
  EXPECT_EQ(fs::status(CwdFile("real.ini")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(ProfileWrite, Cp1252ValuesRoundTrip) {
  const std::string umlauts = "M\xFCller \xC4rger \xDF \x80";
  // The ".." step is resolved, so the file lands in the Windows directory under the test root. The
  // 8-bit bytes are stored unchanged.
  ASSERT_TRUE(profile::WriteString("C:\\Mox\\..\\Windows\\u.ini", "Patient", "Name", umlauts));
  EXPECT_EQ(testkit::ReadFileBytes(WinDirFile("u.ini")), "[Patient]\r\nName=" + umlauts + "\r\n");
  // A bare name reads the same file back, and section and key match despite different case.
  EXPECT_EQ(profile::ReadString("u.ini", "patient", "NAME"), umlauts);
}

}  // namespace
