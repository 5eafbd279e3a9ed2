// The piecewise atomic writer: the bytes arrive whole across buffer
// boundaries, and the target keeps its old content until Commit.
#include <gtest/gtest.h>

#include <filesystem>

#include "compat/posix/AtomicFile.h"
#include "testkit/TestRoot.h"

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public testkit::TestRoot {
 protected:
  // This lists every file name in d, so a temporary file left beside the target would show up.
  std::vector<std::string> Namen() {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(Root() / "d")) n.push_back(e.path().filename().string());
    return n;
  }
};

TEST_F(AtomicFileTest, PiecesOfAnySizeArriveWholeOnlyAtCommit) {
  fs::create_directories(Root() / "d");
  const fs::path ziel = Root() / "d" / "f.txt";
  testkit::WriteFileBytes(ziel, "alt");
  // Below, across and far beyond the writer's buffer.
  std::string erwartet;
  compat::posix::AtomicFileWriter w;
  ASSERT_TRUE(w.Open(ziel).ok());
  // The sizes are 1 byte, 100 KiB, 300 KiB, 0, 3 bytes and 700 KiB. Each piece's letter is chosen
  // by the running length modulo 26, so a misplaced or lost piece changes the result; the second
  // piece starts at length 1 and so is "b".
  for (size_t groesse : {size_t{1}, size_t{100} << 10, size_t{300} << 10, size_t{0}, size_t{3}, size_t{700} << 10}) {
    const std::string teil(groesse, static_cast<char>('a' + erwartet.size() % 26));
    erwartet += teil;
    ASSERT_TRUE(w.Write(teil).ok());
  }
  // Before Commit, the target still holds its old content.
  EXPECT_EQ(testkit::ReadFileBytes(ziel), "alt");
  ASSERT_TRUE(w.Commit().ok());
  EXPECT_EQ(testkit::ReadFileBytes(ziel), erwartet);
  EXPECT_EQ(Namen(), std::vector<std::string>{"f.txt"});
}

// A writer destroyed without Commit leaves the old target and no temporary file. An Open into a
// missing folder fails, and Write and Commit fail after it.
TEST_F(AtomicFileTest, AWriterEndedWithoutCommitLeavesTheTargetAndNoTemporary) {
  fs::create_directories(Root() / "d");
  const fs::path ziel = Root() / "d" / "f.txt";
  testkit::WriteFileBytes(ziel, "alt");
  {
    compat::posix::AtomicFileWriter w;
    ASSERT_TRUE(w.Open(ziel).ok());
    ASSERT_TRUE(w.Write(std::string(1 << 20, 'x')).ok());
  }
  EXPECT_EQ(testkit::ReadFileBytes(ziel), "alt");
  EXPECT_EQ(Namen(), std::vector<std::string>{"f.txt"});
  compat::posix::AtomicFileWriter w;
  EXPECT_FALSE(w.Open(Root() / "fehlt" / "f.txt").ok());
  EXPECT_FALSE(w.Write("x").ok());
  EXPECT_FALSE(w.Commit().ok());
}

}  // namespace
