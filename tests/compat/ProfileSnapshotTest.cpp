// A profile file read once answers every value as a read of its own would.
#include <gtest/gtest.h>

#include "compat/Profile.h"
#include "testkit/TestRoot.h"

namespace {

// No current-directory change is needed: every path here is absolute under Root().
class ProfileSnapshot : public testkit::TestRoot {};

TEST_F(ProfileSnapshot, AnswersAsAReadOfItsOwn) {
  const std::string file = (Root() / "answer.ini").string();
  // The text has a key before any header, the same section twice with different case, a key
  // repeated with different case, a comment, a bare line, an empty value, LF and CR-only line
  // ends, and a section name with a high byte that a lookup below spells in different case.
  testkit::WriteFileBytes(Root() / "answer.ini",
                          "before=no\r\n"
                          "[MMO1]\r\nMMOID = \"4711\" \r\nmmoid=second\r\n;c=comment\r\nbare line\r\nTEETH=\r\n"
                          "[mmo1]\r\nMMOID=later section\r\nEXTRA=x\r\n"
                          "[ Spaced ]\nKEY = inner  blanks \r"
                          "[Umlaut\xC4]\r\nK=\xE4\r\n");
  const compat::profile::Snapshot snap(file);
  const std::pair<const char*, const char*> reads[] = {
      {"MMO1", "MMOID"}, {"mmo1", "mmoid"}, {"MMO1", ";c"},     {"MMO1", "bare line"}, {"MMO1", "TEETH"},
      {"MMO1", "EXTRA"}, {"Spaced", "key"}, {" Spaced ", " KEY "}, {"UMLAUT\xE4", "k"},  {"", "before"},
      {"MMO2", "MMOID"},
  };
  for (const auto& [section, key] : reads) {
    SCOPED_TRACE(std::string(section) + "/" + key);
    // Each snapshot read must equal a one-shot read of the same file. The quoted default with a
    // trailing blank makes the comparison cover default handling too.
    EXPECT_EQ(snap.ReadString(section, key, "\"dflt\" "), compat::profile::ReadString(file, section, key, "\"dflt\" "));
  }
  // The first MMOID in the first matching section wins, with its quotes and surrounding blanks
  // stripped.
  EXPECT_EQ(snap.ReadString("MMO1", "MMOID"), "4711");
  // A snapshot of a missing file answers every read with the default.
  EXPECT_EQ(compat::profile::Snapshot((Root() / "missing.ini").string()).ReadString("A", "B", "d"), "d");
}

}  // namespace
