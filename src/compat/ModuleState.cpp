/*
 * Keeps a registry of resource modules for the life of the process. Each module holds a string
 * table and a set of dialog markup paths, and all of them sit behind one mutex. A handle is a raw
 * pointer to an owned module, and modules are never removed, so a handle stays valid. The current
 * handle is per thread, and null stands for this library's module. That module is created on the
 * first call to LibraryResourceHandle.
 */
#include "compat/ModuleState.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace compat {

// The object an HINSTANCE points to; std::less<> lets FindDialogResource look up a string_view
// without building a std::string.
struct ResourceModuleTag {
  std::string name;
  std::map<unsigned, std::string> strings;
  std::set<std::string, std::less<>> dialogs;
};

namespace {

constexpr std::string_view kLibraryMarkup = "moxfremd/";

// A function-local static is built on its first call, so it is ready even when reached during
// another static's initialisation.
std::mutex& Mutex() {
  static std::mutex m;
  return m;
}

// Only the unique_ptrs move when the vector grows, so the addresses handed out as handles stay
// put.
std::vector<std::unique_ptr<ResourceModuleTag>>& Modules() {
  static std::vector<std::unique_ptr<ResourceModuleTag>> modules;
  return modules;
}

// Each thread starts with null here.
thread_local HINSTANCE t_current = nullptr;  // null: this library's

}  // namespace

HINSTANCE LibraryResourceHandle() {
  // A static local is initialised once, even when threads race, so there is exactly one library
  // module.
  static ResourceModuleTag* const library = CreateResourceModule("moxfremd");
  return library;
}

HINSTANCE CreateResourceModule(std::string name) {
  std::lock_guard<std::mutex> lock(Mutex());
  Modules().push_back(std::make_unique<ResourceModuleTag>());
  Modules().back()->name = std::move(name);
  return Modules().back().get();
}

HINSTANCE AfxGetResourceHandle() { return t_current ? t_current : LibraryResourceHandle(); }

void AfxSetResourceHandle(HINSTANCE module) { t_current = module; }

bool AddResourceString(HINSTANCE module, unsigned id, std::string text) {
  if (!module) return false;
  std::lock_guard<std::mutex> lock(Mutex());
  // emplace never overwrites: Add(1,"A") is true, a second Add(1,"A") is true again, and
  // Add(1,"B") is false with "A" kept.
  auto [it, inserted] = module->strings.emplace(id, text);
  return inserted || it->second == text;
}

bool FindResourceString(HINSTANCE module, unsigned id, std::string& text) {
  text.clear();
  if (!module) return false;
  std::lock_guard<std::mutex> lock(Mutex());
  auto it = module->strings.find(id);
  if (it == module->strings.end()) return false;
  text = it->second;
  return true;
}

void AddDialogResource(HINSTANCE module, std::string markupPath) {
  if (!module) return;
  std::lock_guard<std::mutex> lock(Mutex());
  module->dialogs.insert(std::move(markupPath));
}

bool IsLibraryDialog(std::string_view markupPath) {
  // substr clamps to the size, so a path shorter than the prefix compares unequal instead of
  // throwing.
  return markupPath.substr(0, kLibraryMarkup.size()) == kLibraryMarkup;
}

bool FindDialogResource(HINSTANCE module, std::string_view markupPath) {
  if (!module) return false;
  // Dialogs of this library are found under its handle by prefix alone and need no
  // AddDialogResource.
  if (module == LibraryResourceHandle() && IsLibraryDialog(markupPath)) return true;
  std::lock_guard<std::mutex> lock(Mutex());
  return module->dialogs.find(markupPath) != module->dialogs.end();
}

}  // namespace compat
