// The check table of `moxfremd doctor` and the helpers checks share.
#include "compat/Doctor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "compat/PathMap.h"
#include "compat/ProgramScript.h"
#include "testkit/TestRoot.h"

namespace {

namespace fs = std::filesystem;
using compat::DoctorLevel;

class DoctorTest : public testkit::TestRoot {};

// Keeps only the results of one integration, so a test sees its own checks among every check
// registered in the binary.
std::vector<compat::DoctorResult> Of(const std::vector<compat::DoctorResult>& all, const std::string& integration) {
  std::vector<compat::DoctorResult> out;
  std::copy_if(all.begin(), all.end(), std::back_inserter(out), [&](const auto& r) { return r.integration == integration; });
  return out;
}

TEST_F(DoctorTest, ChecksThatMisbehaveOrClashAreFailsOfTheirOwn) {
  using compat::DoctorCheckRegistrar;
  // Static registrars stay registered for the rest of the test binary. The names are registered
  // out of alphabetical order so that the sorting can be seen.
  static const DoctorCheckRegistrar ok("zz-test", "b-ok", [] { return std::vector{compat::DoctorOk("fine")}; });
  static const DoctorCheckRegistrar silent("zz-test", "c-silent", [] { return std::vector<compat::DoctorFinding>{}; });
  static const DoctorCheckRegistrar throws("zz-test", "a-throws", []() -> std::vector<compat::DoctorFinding> {
    throw std::runtime_error("boom");
  });
  // A second check with the same integration and name is refused. RunDoctorChecks then reports the
  // clash under the "doctor" integration as integration/check.
  EXPECT_FALSE(compat::RegisterDoctorCheck({"zz-test", "b-ok", [] { return std::vector{compat::DoctorOk("second")}; }}));

  const auto all = compat::RunDoctorChecks();
  const auto mine = Of(all, "zz-test");
  ASSERT_EQ(mine.size(), 3u);
  // Sorted by name, whatever the order of registration.
  EXPECT_EQ(mine[0].check, "a-throws");
  // An exception from a check becomes a Fail finding that carries the exception's text.
  EXPECT_EQ(mine[0].finding.level, DoctorLevel::Fail);
  EXPECT_NE(mine[0].finding.found.find("boom"), std::string::npos);
  EXPECT_EQ(mine[1].finding.found, "fine");  // the first registration runs, not the refused one
  // The check that returns no finding at all also counts as a failure.
  EXPECT_EQ(mine[2].finding.level, DoctorLevel::Fail);
  const auto clash = Of(all, "doctor");
  ASSERT_EQ(clash.size(), 1u);
  EXPECT_NE(clash[0].finding.found.find("zz-test/b-ok"), std::string::npos);
  // One Fail among all results makes the worst level Fail, while an empty list counts as Ok.
  EXPECT_EQ(compat::WorstLevel(all), DoctorLevel::Fail);
  EXPECT_EQ(compat::WorstLevel({}), DoctorLevel::Ok);
}

TEST_F(DoctorTest, NamedProgramTellsSimulatorsFromRealProgramsAndMissingOnes) {
  // The path holds a blank and an apostrophe, and the environment value and arguments below do
  // too, so the script's quoting is exercised.
  const fs::path sim = Native("C:\\Sim\\it's here.bin");
  fs::create_directories(sim.parent_path());
  testkit::WriteFileBytes(sim, "#!/bin/sh\n");
  fs::permissions(sim, fs::perms::owner_all);
  // The script is installed at the Windows program path and targets sim. ProgramScriptTarget reads
  // that target back, and gives an empty path for sim itself because sim is no such script.
  ASSERT_TRUE(compat::InstallProgramScript({"C:\\Prog\\sim.exe", sim, {{"A", "b c"}}, {"--x", "y'z"}, "named"}).ok());
  EXPECT_EQ(compat::ProgramScriptTarget(Native("C:\\Prog\\sim.exe")), sim);
  EXPECT_EQ(compat::ProgramScriptTarget(sim), fs::path());

  testkit::WriteFileBytes(Native("C:\\Prog\\plain.txt"), "text");
  struct Case {
    const char* path;
    DoctorLevel level;
    const char* says;
  } cases[] = {
      {"C:\\Prog\\sim.exe", DoctorLevel::Ok, "simulator"},
      {"C:\\Sim\\it's here.bin", DoctorLevel::Ok, "real program"},
      {"C:\\Prog\\missing.exe", DoctorLevel::Fail, "does not exist"},
      {"C:\\Prog\\plain.txt", DoctorLevel::Fail, "not a runnable"},
      {"", DoctorLevel::Fail, "names no program"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto f = compat::CheckNamedProgram("setting", c.path);
    EXPECT_EQ(f.level, c.level);
    EXPECT_NE(f.found.find(c.says), std::string::npos) << f.found;
    // The advice text must be empty exactly when the finding is Ok.
    EXPECT_EQ(f.fix.empty(), c.level == DoctorLevel::Ok);
  }
  // A simulator script whose simulator went away is not a program that runs.
  fs::remove(sim);
  EXPECT_EQ(compat::CheckNamedProgram("setting", "C:\\Prog\\sim.exe").level, DoctorLevel::Fail);
}

TEST_F(DoctorTest, KeyFilesMustBeTheUsersOwn) {
  const fs::path key = Root() / "card.key";
  testkit::WriteFileBytes(key, "secret");
  // perm_options::replace sets exactly owner read and write. The loop then adds one group or other
  // bit at a time, and each must fail and suggest chmod 600.
  fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  EXPECT_EQ(compat::CheckOwnerOnly("key", key).level, DoctorLevel::Ok);
  for (fs::perms extra : {fs::perms::group_read, fs::perms::others_read, fs::perms::others_write}) {
    fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write | extra, fs::perm_options::replace);
    const auto f = compat::CheckOwnerOnly("key", key);
    EXPECT_EQ(f.level, DoctorLevel::Fail);
    EXPECT_NE(f.fix.find("chmod 600"), std::string::npos);
  }
  // A key file that does not exist fails as well.
  EXPECT_EQ(compat::CheckOwnerOnly("key", Root() / "none.key").level, DoctorLevel::Fail);
}

}  // namespace
