// The fuzz targets' invariant check: a broken invariant aborts, so libFuzzer
// keeps the input that broke it.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "compat/Services.h"

inline void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// A workstation root of this process (temp/<name>_<pid>, with drive_c/In),
// installed as the current services bundle on first use.
inline const std::filesystem::path& FuzzRoot(const char* name) {
  static const std::filesystem::path root = [name] {
    std::filesystem::path r = std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(getpid()));
    std::filesystem::create_directories(r / "drive_c" / "In");
    compat::Services services = compat::CurrentServices();
    services.root = r;
    compat::SetServices(services);
    return r;
  }();
  return root;
}
