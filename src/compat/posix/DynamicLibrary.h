// dlopen/dlsym/dlclose for compat/Library.
#pragma once
#include <string>

namespace compat::posix {

// RTLD_NOW | RTLD_LOCAL, so a missing symbol fails the load, not a later call.
void* DlOpen(const std::string& path, std::string& error);
void* DlSym(void* handle, const std::string& name);
void DlClose(void* handle);
// The file of the loaded object (library or program) that holds `address`;
// "" when none does.
std::string DlFileOf(const void* address);

}  // namespace compat::posix
