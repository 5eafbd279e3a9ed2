// A workstation root in a temporary folder for one benchmark program,
// installed as the current services bundle and removed at the end.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "compat/Services.h"

namespace benchkit {

class TempRoot {
 public:
  explicit TempRoot(const std::string& name)
      : m_path(std::filesystem::temp_directory_path() / ("moxbench-" + name + "-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(m_path);
    compat::Services services = compat::CurrentServices();
    services.root = m_path;
    m_scope = std::make_unique<compat::ScopedServices>(services);
  }
  ~TempRoot() {
    m_scope.reset();
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;
  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
  std::unique_ptr<compat::ScopedServices> m_scope;
};

}  // namespace benchkit
