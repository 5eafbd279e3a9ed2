// Shared by the profile tests: a fresh root whose current directory is
// <root>/cwd (".\x" files live there), sentinel-filled buffers compared whole,
// and fixture text with '|' standing for the line end under test.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "testkit/TestRoot.h"

namespace profiletest {

using namespace std::string_literals;

constexpr char kSentinel = '\xCC';

// A buffer prefilled with the sentinel; Whole() and Expect() give all of it,
// so bytes written past the expected end show up.
struct Buffer {
  static constexpr std::size_t kSize = 300;
  char data[kSize];
  Buffer() { std::memset(data, kSentinel, kSize); }
  std::string Whole() const { return std::string(data, kSize); }
  static std::string Expect(std::string bytes) {
    bytes.resize(kSize, kSentinel);
    return bytes;
  }
};

// "[s]|k=v|" with '|' replaced by eol.
inline std::string Lines(std::string text, const std::string& eol) {
  std::string out;
  for (char c : text) {
    if (c == '|') out += eol;
    else out += c;
  }
  return out;
}

class ProfileFixture : public testkit::TestRoot {
 protected:
  void SetUp() override {
    TestRoot::SetUp();
    m_oldCwd = std::filesystem::current_path();
    std::filesystem::create_directories(Root() / "cwd");
    std::filesystem::current_path(Root() / "cwd");
  }
  void TearDown() override {
    std::filesystem::current_path(m_oldCwd);
    TestRoot::TearDown();
  }
  std::filesystem::path CwdFile(const std::string& name) const { return Root() / "cwd" / name; }
  std::filesystem::path WinDirFile(const std::string& name) const { return Root() / "drive_c/Windows" / name; }

 private:
  std::filesystem::path m_oldCwd;
};

}  // namespace profiletest
