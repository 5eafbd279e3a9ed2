// Files the profile functions do not read: over the size limit, or UTF-16.
// Readers answer as for a missing file and say why in the last error; writers
// fail and leave the file as it was.
#include <gtest/gtest.h>

#include "ProfileFixture.h"
#include "compat/LastError.h"
#include "compat/Profile.h"

using namespace compat;
using namespace profiletest;
namespace fs = std::filesystem;

namespace {

class ProfileFileLimits : public ProfileFixture {
 protected:
  // "[s] k=v" padded with NUL bytes to `size` bytes.
  fs::path MakeFile(const std::string& name, std::uintmax_t size) {
    fs::path f = CwdFile(name);
    testkit::WriteFileBytes(f, "[s]\r\nk=v\r\n");
    // resize_file pads with zero bytes after the ten bytes of text, so the file still opens with a
    // readable "[s] k=v" and only its size decides whether it is refused.
    fs::resize_file(f, size);
    return f;
  }
  // A string read of a refused file gives the default and sets `error`.
  static void ExpectDefaultRead(const char* name, std::int32_t error) {
    char buf[16];
    // The last error is cleared first, so the check below proves that this read set it and not an
    // earlier call.
    SetLastError(0);
    // A return of 4 is the length of "dflt" without its NUL: a refused file answers exactly like a
    // missing one, with the default copied into the buffer.
    EXPECT_EQ(GetPrivateProfileString("s", "k", "dflt", buf, sizeof buf, name), 4u);
    EXPECT_STREQ(buf, "dflt");
    EXPECT_EQ(GetLastError(), static_cast<std::uint32_t>(error));
  }
};

TEST_F(ProfileFileLimits, AFileOverTheLimitIsNotReadAndNotWritten) {
  // One byte past kMaxProfileFileSize is the smallest size that must be refused.
  const fs::path f = MakeFile("big.ini", kMaxProfileFileSize + 1);
  // The bytes are kept so the end of the test can show that no writer, not even a delete, touched
  // the file.
  const std::string before = testkit::ReadFileBytes(f);
  const char* name = ".\\big.ini";
  char buf[16];

  // Every reader is checked: string, int, section and section names each return their empty or
  // default answer and set ERROR_FILE_TOO_LARGE.
  ExpectDefaultRead(name, ERROR_FILE_TOO_LARGE);
  SetLastError(0);
  EXPECT_EQ(GetPrivateProfileInt("s", "k", 7, name), 7u);
  EXPECT_EQ(GetLastError(), static_cast<std::uint32_t>(ERROR_FILE_TOO_LARGE));
  SetLastError(0);
  EXPECT_EQ(GetPrivateProfileSection("s", buf, sizeof buf, name), 0u);
  EXPECT_EQ(GetLastError(), static_cast<std::uint32_t>(ERROR_FILE_TOO_LARGE));
  SetLastError(0);
  EXPECT_EQ(GetPrivateProfileSectionNames(buf, sizeof buf, name), 0u);
  EXPECT_EQ(GetLastError(), static_cast<std::uint32_t>(ERROR_FILE_TOO_LARGE));

  // Each writer is a captureless lambda, so it converts to the plain function pointer in the
  // table. The section data "a=b\0" ends in an explicit NUL plus the literal's own NUL, which
  // gives the double-NUL end that a section list needs.
  struct Write {
    const char* what;
    bool (*call)(const char*);
  } const writes[] = {
      {"set", [](const char* n) { return WritePrivateProfileString("s", "k", "w", n); }},
      {"delete key", [](const char* n) { return WritePrivateProfileString("s", "k", nullptr, n); }},
      {"delete section", [](const char* n) { return WritePrivateProfileString("s", nullptr, nullptr, n); }},
      {"section", [](const char* n) { return WritePrivateProfileSection("s", "a=b\0", n); }},
  };
  // SCOPED_TRACE tags any failure with the writer's name, so one loop covers set, both deletes and
  // the section write.
  for (const auto& w : writes) {
    SCOPED_TRACE(w.what);
    SetLastError(0);
    EXPECT_FALSE(w.call(name));
    EXPECT_EQ(GetLastError(), static_cast<std::uint32_t>(ERROR_FILE_TOO_LARGE));
  }
  EXPECT_EQ(testkit::ReadFileBytes(f), before);

  auto st = profile::CheckFile(name);
  ASSERT_FALSE(st.ok());
  // kMaxProfileFileSize >> 20 is the limit in whole MiB, using integer division. A limit of
  // 1048576 bytes, for example, gives "1 MiB". The message must also name the file.
  EXPECT_NE(st.error().message.find("big.ini: larger than " + std::to_string(kMaxProfileFileSize >> 20) + " MiB"), std::string::npos) << st.error().message;
  EXPECT_FALSE(profile::WriteString(name, "s", "k", "w").ok());
  // The C++ read also reports no value, not an empty one.
  EXPECT_FALSE(profile::ReadValue(name, "s", "k"));
}

// The limit is on the size after an edit, not before it. A file of exactly the limit is read, and
// it is written as long as the result does not grow.
TEST_F(ProfileFileLimits, AFileAtTheLimitIsReadButMayNotGrowPastIt) {
  const fs::path f = MakeFile("full.ini", kMaxProfileFileSize);
  const char* name = ".\\full.ini";
  EXPECT_TRUE(profile::CheckFile(name).ok());
  EXPECT_EQ(profile::ReadString(name, "s", "k"), "v");
  // Replacing "v" with "w" keeps the file at exactly kMaxProfileFileSize bytes, so this write is
  // allowed.
  EXPECT_TRUE(WritePrivateProfileString("s", "k", "w", name)) << "same size";
  EXPECT_EQ(profile::ReadString(name, "s", "k"), "w");

  const std::string before = testkit::ReadFileBytes(f);
  SetLastError(0);
  // "longer" replaces one byte with six, so the file would end five bytes past the limit; the
  // write is refused and the file is left as it was.
  EXPECT_FALSE(WritePrivateProfileString("s", "k", "longer", name));
  EXPECT_EQ(GetLastError(), static_cast<std::uint32_t>(ERROR_FILE_TOO_LARGE));
  EXPECT_EQ(testkit::ReadFileBytes(f), before);
  EXPECT_TRUE(WritePrivateProfileString("s", "k", nullptr, name)) << "shrinking is fine";
}

TEST_F(ProfileFileLimits, Utf16FilesAreNeitherReadAsBytesNorWrittenWith8BitLines) {
  // Builds the ten-byte ASCII fixture as UTF-16 after the given byte-order mark. Each byte becomes
  // two bytes, with the NUL after it for little endian and before it for big endian; '[' becomes
  // "[\0" or "\0[".
  auto utf16 = [](const std::string& bom, bool bigEndian) {
    std::string out = bom;
    for (char c : std::string("[s]\r\nk=v\r\n")) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return out;
  };
  // The BOM-only case has no content at all, so refusal rests on the mark alone and not on
  // anything that follows it.
  struct Case {
    const char* what;
    std::string bytes;
  } const cases[] = {
      {"little endian", utf16("\xFF\xFE", false)},
      {"big endian", utf16("\xFE\xFF", true)},
      {"BOM only", "\xFF\xFE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The file is rewritten on each pass, so each case starts from its own bytes, whatever the
    // previous case did.
    testkit::WriteFileBytes(CwdFile("u.ini"), c.bytes);
    const char* name = ".\\u.ini";
    ExpectDefaultRead(name, ERROR_NOT_SUPPORTED);
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "w", name));
    EXPECT_EQ(GetLastError(), static_cast<std::uint32_t>(ERROR_NOT_SUPPORTED));
    // Section "t" does not exist, so this delete would change nothing, yet it is still refused
    // rather than reported as a no-op success.
    EXPECT_FALSE(WritePrivateProfileString("t", nullptr, nullptr, name)) << "even a delete that would change nothing";
    // The C++ API gives the reason in its error message, where the C functions give only
    // ERROR_NOT_SUPPORTED.
    auto st = profile::WriteString(name, "new", "k", "w");
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.error().message.find("UTF-16"), std::string::npos) << st.error().message;
    EXPECT_FALSE(profile::CheckFile(name).ok());
    // None of the refused writes above may change the UTF-16 bytes.
    EXPECT_EQ(testkit::ReadFileBytes(CwdFile("u.ini")), c.bytes);
  }
  // A UTF-8 byte-order mark is accepted and kept: only the value in the "k=" line changes.
  testkit::WriteFileBytes(CwdFile("u8.ini"), "\xEF\xBB\xBF[s]\r\nk=v\r\n");
  EXPECT_TRUE(profile::WriteString(".\\u8.ini", "s", "k", "w").ok()) << "a UTF-8 mark is no UTF-16 mark";
  EXPECT_EQ(testkit::ReadFileBytes(CwdFile("u8.ini")), "\xEF\xBB\xBF[s]\r\nk=w\r\n");
}

}  // namespace
