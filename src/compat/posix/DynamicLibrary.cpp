/*
 * Wraps dlopen, dlsym, dlclose and dladdr, turning failures into an error string, a null handle or
 * an empty name.
 */
#include "compat/posix/DynamicLibrary.h"

#include <dlfcn.h>

namespace compat::posix {

void* DlOpen(const std::string& path, std::string& error) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error = why ? why : "dlopen failed";
  }
  return handle;
}

void* DlSym(void* handle, const std::string& name) {
  // Clears any earlier dlerror before the lookup.
  dlerror();
  return dlsym(handle, name.c_str());
}

void DlClose(void* handle) {
  if (handle) dlclose(handle);
}

std::string DlFileOf(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || !info.dli_fname) return {};
  return info.dli_fname;
}

}  // namespace compat::posix
