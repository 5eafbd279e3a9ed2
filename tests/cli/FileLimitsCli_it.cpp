// The CLI on files it refuses to read or change (too large, UTF-16): a message and exit status 1,
// nothing changed.
#include <gtest/gtest.h>

#include <filesystem>

#include "compat/Profile.h"
#include "compat/RegFile.h"
#include "testkit/CliRun.h"
#include "testkit/TestRoot.h"

namespace fs = std::filesystem;

namespace {

class FileLimitsCli : public testkit::TestRoot {};

TEST_F(FileLimitsCli, OversizedIniAndRegFilesEndWithAMessage) {
  const fs::path ini = Root() / "big.ini";
  testkit::WriteFileBytes(ini, "[s]\r\nk=v\r\n");
  // resize_file pads the file with zero bytes to one byte past the profile limit; the section
  // written above stays at its start.
  fs::resize_file(ini, compat::kMaxProfileFileSize + 1);
  const fs::path reg = Root() / "big.reg";
  // A comment line of kMaxRegFileSize characters, together with the header, pushes the file past
  // the limit by the header's length.
  testkit::WriteFileBytes(reg, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n;" + std::string(compat::kMaxRegFileSize, 'x'));
  const fs::path wide = Root() / "wide.ini";
  // The length 8 keeps the embedded NUL bytes. The content starts with the UTF-16 little-endian
  // byte-order mark.
  testkit::WriteFileBytes(wide, std::string("\xFF\xFE[\0s\0]\0", 8));
  const std::string wideBefore = testkit::ReadFileBytes(wide);

  // The limit is shown in whole MiB: a limit of 16777216 bytes, shifted right by 20, reads "larger
  // than 16 MiB".
  const std::string tooLarge = "larger than " + std::to_string(compat::kMaxProfileFileSize >> 20) + " MiB";
  struct Case {
    std::string args;
    const char* message;
  } const cases[] = {
      {"ini get '" + ini.string() + "' s k", tooLarge.c_str()},
      {"ini keys '" + ini.string() + "' s", tooLarge.c_str()},
      {"ini set '" + ini.string() + "' s k w", tooLarge.c_str()},
      {"reg import '" + reg.string() + "'", "limit"},
      {"ini set '" + wide.string() + "' s k w", "UTF-16"},
      {"ini get '" + wide.string() + "' s k", "UTF-16"},
  };
  const std::string iniBefore = testkit::ReadFileBytes(ini);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    auto r = testkit::RunCli(Root(), c.args);
    EXPECT_EQ(r.rc, 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(testkit::ReadFileBytes(ini), iniBefore);
  EXPECT_EQ(testkit::ReadFileBytes(wide), wideBefore);
  // The refused import must not create user.reg, on top of leaving both ini files unchanged.
  EXPECT_FALSE(fs::exists(Root() / "user.reg"));
}

}  // namespace
