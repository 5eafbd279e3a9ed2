/*
 * Stands in for the library loader, keeping fake libraries as export tables keyed by a normalised
 * name. Add and Remove change that map, and Open, Symbol and Close serve the loader interface from
 * it. Every member takes the one mutex, so tests and loading code may call from different threads.
 * Opens and closes are only counted, which lets a test compare them.
 */
#include "testkit/FakeLibraries.h"

#include "compat/PathMap.h"

namespace testkit {
namespace {

// Normalises a name to its upper-case stem: "C:\\Bin\\sevdta20.dll" and "SEVDTA20" both become
// "SEVDTA20"; a bare ".dll" is kept, because the name must be longer than the suffix.
std::string Stem(std::string_view name) {
  size_t slash = name.find_last_of("\\/");
  if (slash != std::string_view::npos) name = name.substr(slash + 1);
  if (name.size() > 4 && compat::NamesEqualNoCase(name.substr(name.size() - 4), ".dll")) name.remove_suffix(4);
  std::string upper;
  for (char c : name) upper += compat::ToUpperAnsi(c);
  return upper;
}

}  // namespace

void FakeLibraryLoader::Add(std::string dllName, Table exports) {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::string key = Stem(dllName);
  // Adding the same stem again replaces the earlier entry, including its export table.
  m_libraries[key] = Library{std::move(dllName), std::move(exports)};
}

void FakeLibraryLoader::Remove(std::string_view dllName) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_libraries.erase(Stem(dllName));
}

void* FakeLibraryLoader::Open(std::string_view windowsName, std::string& error) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_libraries.find(Stem(windowsName));
  if (it == m_libraries.end()) {
    error = "no fake library " + std::string(windowsName);
    return nullptr;
  }
  ++m_opens;
  // The handle is the address of the map entry, so it stays usable only while that entry is
  // present.
  return &it->second;
}

void* FakeLibraryLoader::Symbol(void* handle, std::string_view name) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto* lib = static_cast<Library*>(handle);
  // Export names are matched exactly and case-sensitively, unlike library names.
  auto it = lib->exports.find(std::string(name));
  return it == lib->exports.end() ? nullptr : it->second;
}

void FakeLibraryLoader::Close(void* handle) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Close checks nothing about the handle; it only raises the count that OpenNow subtracts.
  ++m_closes;
}

int FakeLibraryLoader::Opens() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_opens;
}

int FakeLibraryLoader::OpenNow() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_opens - m_closes;
}

}  // namespace testkit
