/*
 * Loads libraries by Windows name through the services bundle's loader and returns HMODULE
 * handles, each wrapping a loader and its native handle. LoadLibrary allocates a ModuleTag and
 * records it in a set guarded by a mutex. GetProcAddress and FreeLibrary accept only handles found
 * in that set, so an unknown or freed handle is refused rather than dereferenced. Each tag holds
 * the loader that opened it, so closing goes back to that loader even if the services change
 * later.
 */
#include "compat/Library.h"

#include <mutex>
#include <set>
#include <system_error>

#include "compat/LastError.h"
#include "compat/PathMap.h"
#include "compat/Services.h"
#include "compat/posix/DynamicLibrary.h"
#include "support/CodePage.h"

namespace compat {

struct ModuleTag {
  std::shared_ptr<ILibraryLoader> loader;
  void* handle;
};

namespace {

std::mutex g_mutex;
// Every live handle; FreeLibrary removes it here before deleting the tag.
std::set<HMODULE> g_modules;
// The per-thread text of the last failed load, returned by LastLoadError.
thread_local std::string t_lastLoadError;

// "C:\Prog\GrFinger.DLL" -> folder "C:\Prog\", stem "GrFinger".
void SplitName(std::string_view name, std::string_view& folder, std::string_view& stem) {
  size_t slash = name.find_last_of("\\/");
  folder = slash == std::string_view::npos ? std::string_view() : name.substr(0, slash + 1);
  stem = slash == std::string_view::npos ? name : name.substr(slash + 1);
  // The stem must be longer than 4 characters, so a bare ".dll" stays as the stem.
  if (stem.size() > 4 && NamesEqualNoCase(stem.substr(stem.size() - 4), ".dll")) stem.remove_suffix(4);
}

// The entry of `dir` named `fileName` without regard to case; empty when none.
std::filesystem::path FindNoCase(const std::filesystem::path& dir, const std::string& fileNameAnsi) {
  std::error_code ec;
  auto exact = dir / support::AnsiToUtf8(fileNameAnsi);
  // The exact name is tried first, and the folder is scanned only when that fails. A missing
  // folder sets ec, and the iterator then yields nothing.
  if (std::filesystem::is_regular_file(exact, ec)) return exact;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (NamesEqualNoCase(support::Utf8ToAnsi(entry.path().filename().string()), fileNameAnsi) &&
        entry.is_regular_file(ec))
      return entry.path();
  }
  return {};
}

class RealLibraryLoader : public ILibraryLoader {
 public:
  void* Open(std::string_view windowsName, std::string& error) override {
    auto candidates = LibraryCandidates(windowsName);
    if (candidates.empty()) {
      error = "no library name";
      return nullptr;
    }
    // Candidates are tried in order, and error keeps the reason of the last failure.
    for (const auto& path : candidates) {
      std::string why;
      if (void* h = posix::DlOpen(path.string(), why)) return h;
      error = why;
    }
    return nullptr;
  }
  void* Symbol(void* handle, std::string_view name) override { return posix::DlSym(handle, std::string(name)); }
  void Close(void* handle) override { posix::DlClose(handle); }
};

}  // namespace

std::vector<std::filesystem::path> LibraryCandidates(std::string_view windowsName) {
  std::string_view folder, stem;
  SplitName(windowsName, folder, stem);
  std::vector<std::filesystem::path> out;
  // A name with no file part, or "." or "..", gives no candidates.
  if (stem.empty() || stem == "." || stem == "..") return out;
  const std::string fileName = "lib" + std::string(stem) + ".so";
  if (!folder.empty()) {
    // The mapped Windows folder is searched before <root>/plugins.
    if (auto p = FindNoCase(MapPath(folder), fileName); !p.empty()) out.push_back(p);
  }
  if (auto p = FindNoCase(RootDir() / "plugins", fileName); !p.empty()) out.push_back(p);
  // A bare name (no slash) makes dlopen search the system's library path.
  out.emplace_back(support::AnsiToUtf8(fileName));
  return out;
}

std::shared_ptr<ILibraryLoader> MakeRealLibraryLoader() { return std::make_shared<RealLibraryLoader>(); }

HMODULE LoadLibrary(std::string_view name) {
  auto loader = CurrentServices().libraries;
  std::string error;
  void* handle = loader ? loader->Open(name, error) : nullptr;
  if (!handle) {
    t_lastLoadError = support::AnsiToUtf8(name) + ": " + (error.empty() ? "not found" : error);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // The tag keeps a shared_ptr to its loader, so the loader lives until FreeLibrary.
  auto* module = new ModuleTag{std::move(loader), handle};
  std::lock_guard<std::mutex> lock(g_mutex);
  g_modules.insert(module);
  return module;
}

FARPROC GetProcAddress(HMODULE module, std::string_view procName) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_modules.count(module)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
  }
  // The symbol lookup runs outside the lock; the handle was only checked to be in the set.
  void* proc = module->loader->Symbol(module->handle, procName);
  if (!proc) SetLastError(ERROR_PROC_NOT_FOUND);
  return proc;
}

bool FreeLibrary(HMODULE module) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Because the erase happens under the lock, a second FreeLibrary of the same handle fails here
    // instead of closing twice.
    if (!g_modules.erase(module)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
  }
  module->loader->Close(module->handle);
  delete module;
  return true;
}

std::string LastLoadError() { return t_lastLoadError; }

bool CLoadedLibrary::Load(std::string_view name) {
  // Any library held before is freed first, so a failed Load leaves the object empty.
  Free();
  m_module = LoadLibrary(name);
  return m_module != nullptr;
}

void CLoadedLibrary::Free() {
  if (m_module) FreeLibrary(m_module);
  m_module = nullptr;
}

}  // namespace compat
