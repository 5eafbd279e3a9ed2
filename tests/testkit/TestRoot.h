// The fixture every test builds on: a fresh workstation root in a temporary
// folder, installed as the current services bundle for the test's lifetime,
// and the clock returned to the system clock.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "compat/Services.h"

namespace testkit {

// Owns a temporary directory that is removed on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

class TestRoot : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The root folder and the native path of a Windows path below it.
  const std::filesystem::path& Root() const { return m_dir->path(); }
  std::filesystem::path Native(const std::string& windowsPath) const;

  // Bundle to install; derived fixtures may change it before SetUp() runs
  // by overriding MakeServices().
  virtual compat::Services MakeServices();

 private:
  std::unique_ptr<TempDir> m_dir;
  std::unique_ptr<compat::ScopedServices> m_scope;
};

// Whole-file helpers for byte-exact comparisons.
std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

// A file of the build tree: <build>/<relative>.
std::filesystem::path BuildPath(const std::string& relative);
// The built CLI (<build>/bin/moxfremd).
std::filesystem::path CliPath();
// A simulator or plug-in shipped with the library, found as the library finds it.
std::filesystem::path PluginPath(const std::string& name);
// A file of the library's data folder (demo practice, stylesheets, standards).
std::filesystem::path DataPath(const std::string& relative);
// A published standard file: standards/<relative> of the data folder.
std::filesystem::path StandardsPath(const std::string& relative);

}  // namespace testkit
