// Libraries loaded by name, the stand-in for LoadLibrary / GetProcAddress /
// FreeLibrary. A DLL name "X.dll" (any case, with or without ".dll") is looked
// for as <root>/plugins/libX.so (file name compared without regard to case),
// then as "libX.so" on the system's library path. A name with a folder
// ("C:\Prog\X.dll") looks in that mapped folder first. The outside libraries
// of the suite are simulators built as such plugins.
//
// The loading itself goes through the services bundle's ILibraryLoader, so
// tests can hand in-process function tables instead of shared objects.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compat/LastError.h"  // ERROR_MOD_NOT_FOUND, ERROR_PROC_NOT_FOUND, ERROR_INVALID_HANDLE

namespace compat {

class ILibraryLoader {
 public:
  virtual ~ILibraryLoader() = default;
  // Opens the library a Windows name stands for. Returns an opaque handle,
  // null when it cannot be found or loaded (`error` then says why, UTF-8).
  virtual void* Open(std::string_view windowsName, std::string& error) = 0;
  // The address of an exported symbol, or null.
  virtual void* Symbol(void* handle, std::string_view name) = 0;
  virtual void Close(void* handle) = 0;
};

// The real loader (dlopen) with the name rules above.
std::shared_ptr<ILibraryLoader> MakeRealLibraryLoader();

// The native candidates for a Windows library name, in search order: the
// plugin folder's match (when present) and the mapped folder's, then the bare
// "libX.so" for the system path.
std::vector<std::filesystem::path> LibraryCandidates(std::string_view windowsName);

struct ModuleTag;
using HMODULE = ModuleTag*;
using FARPROC = void*;

// Null when not found (last error ERROR_MOD_NOT_FOUND).
HMODULE LoadLibrary(std::string_view name);
// Null when the module has no such export (ERROR_PROC_NOT_FOUND).
FARPROC GetProcAddress(HMODULE module, std::string_view procName);
// False for a null or already freed handle.
bool FreeLibrary(HMODULE module);
// Why the last LoadLibrary of this thread failed (UTF-8), for messages.
std::string LastLoadError();

// Scope-bound library: freed on every way out.
class CLoadedLibrary {
 public:
  CLoadedLibrary() = default;
  explicit CLoadedLibrary(std::string_view name) { Load(name); }
  ~CLoadedLibrary() { Free(); }
  CLoadedLibrary(const CLoadedLibrary&) = delete;
  CLoadedLibrary& operator=(const CLoadedLibrary&) = delete;

  bool Load(std::string_view name);  // frees a library held before
  void Free();
  bool IsLoaded() const { return m_module != nullptr; }
  HMODULE Handle() const { return m_module; }
  // The export cast to the function type, or null.
  template <typename Fn>
  Fn* Proc(std::string_view name) const {
    return reinterpret_cast<Fn*>(m_module ? GetProcAddress(m_module, name) : nullptr);
  }

 private:
  HMODULE m_module = nullptr;
};

}  // namespace compat
