/*
 * Checks NamedLock, which holds a lock through a file named after the lock in the root's Mox/Lock
 * folder. A second holder is refused until the first releases. Lock names are percent-escaped so
 * they cannot leave that folder or map two names to one file.
 */
#include "compat/NamedLock.h"

#include <chrono>
#include <thread>

#include "testkit/TestRoot.h"

using compat::NamedLock;
using namespace std::chrono_literals;

class NamedLockTest : public testkit::TestRoot {};

TEST_F(NamedLockTest, SecondHolderIsRefusedUntilTheFirstReleases) {
  auto first = std::make_unique<NamedLock>("Archiv");
  ASSERT_TRUE(first->TryLock());
  EXPECT_TRUE(std::filesystem::exists(Root() / "drive_c/Mox/Lock/Archiv.lock"));

  NamedLock second("Archiv");
  EXPECT_FALSE(second.TryLock());
  // Lock with a timeout gives up after 30 ms instead of waiting for the holder.
  EXPECT_FALSE(second.Lock(30ms));
  NamedLock other("MKL");
  EXPECT_TRUE(other.TryLock());

  // The release comes from another thread after 50 ms, while Lock(5s) on this thread waits for it.
  std::thread releaser([&] {
    std::this_thread::sleep_for(50ms);
    first.reset();  // the destructor releases
  });
  EXPECT_TRUE(second.Lock(5s));
  releaser.join();
  EXPECT_TRUE(second.IsHeld());
  second.Unlock();
  EXPECT_TRUE(NamedLock("Archiv").TryLock());
}

TEST_F(NamedLockTest, NamesCannotLeaveTheLockFolderOrCollide) {
  struct Case {
    const char* name;
    const char* file;
  } cases[] = {
      {"Archiv", "Archiv.lock"},
      {"VDDS media 1", "VDDS media 1.lock"},
      {"..\\..\\system.reg", "%2E.%5C..%5Csystem.reg.lock"},
      {"../x", "%2E.%2Fx.lock"},
      {"a/b", "a%2Fb.lock"},
      {"a%2Fb", "a%252Fb.lock"},
      {"Gr\xF6\xDF" "e", "Gr%F6%DFe.lock"},
  };
  // '%', '/' and '\' are escaped and so is a leading dot, so a name cannot climb folders, and high
  // bytes become %XX too. Escaping the percent sign keeps "a%2Fb" apart from "a/b".
  for (const auto& c : cases) EXPECT_EQ(NamedLock::LockFileName(c.name), c.file) << c.name;

  std::string longName(400, 'x');
  std::string longFile = NamedLock::LockFileName(longName);
  // A name too long for a 255-byte file name is shortened, yet two names differing only at the end
  // still get different files.
  EXPECT_LE(longFile.size(), 255u);
  EXPECT_NE(longFile, NamedLock::LockFileName(longName + "y"));

  NamedLock evil("..\\..\\system.reg");
  ASSERT_TRUE(evil.TryLock());
  EXPECT_FALSE(std::filesystem::exists(Root() / "system.reg"));
  // An empty name cannot be locked.
  EXPECT_FALSE(NamedLock("").TryLock());
}
