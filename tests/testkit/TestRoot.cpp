/*
 * Provides the per-test workstation root and the path helpers used by the other test kits. SetUp
 * creates a temporary folder, a drive_c/Windows folder inside it and a services bundle from
 * MakeServices. TearDown removes them in reverse order. The fixed clock is cleared at both ends so
 * one test's time does not carry into the next.
 */
#include "testkit/TestRoot.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "compat/InstallDirs.h"
#include "compat/PathMap.h"
#include "support/Clock.h"

namespace testkit {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "moxtest-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so the template must be a writable buffer.
  char* made = mkdtemp(tmpl.data());
  if (!made) throw std::runtime_error("mkdtemp failed");
  m_path = made;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing in a destructor.
  std::filesystem::remove_all(m_path, ec);
}

compat::Services TestRoot::MakeServices() {
  compat::Services s;
  s.root = m_dir->path();
  return s;
}

void TestRoot::SetUp() {
  m_dir = std::make_unique<TempDir>();
  support::ClearFixedNow();
  std::filesystem::create_directories(m_dir->path() / "drive_c/Windows");
  // MakeServices is called after m_dir exists, because the bundle's root is that folder.
  m_scope = std::make_unique<compat::ScopedServices>(MakeServices());
}

void TestRoot::TearDown() {
  // Services are uninstalled before the folder they point to is removed.
  m_scope.reset();
  support::ClearFixedNow();
  m_dir.reset();
}

std::filesystem::path TestRoot::Native(const std::string& windowsPath) const {
  return compat::MapPath(windowsPath);
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  // A missing or unreadable file yields an empty string.
  ss << in.rdbuf();
  return ss.str();
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  // Parent folders are created first; an existing file is overwritten.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::filesystem::path BuildPath(const std::string& relative) {
  const char* dir = std::getenv("MOXFREMD_BIN_DIR");
  // Without MOXFREMD_BIN_DIR, paths are relative to the current directory.
  return std::filesystem::path(dir ? dir : ".") / relative;
}

std::filesystem::path CliPath() { return BuildPath("bin/moxfremd"); }

std::filesystem::path PluginPath(const std::string& name) { return compat::PluginDir() / name; }

std::filesystem::path DataPath(const std::string& relative) { return compat::DataDir() / relative; }

std::filesystem::path StandardsPath(const std::string& relative) { return DataPath("standards/" + relative); }

}  // namespace testkit
