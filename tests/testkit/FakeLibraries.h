// An in-process stand-in for loaded libraries: each fake library is a table
// of exported names to function addresses, found by its DLL name without
// regard to case (and with or without ".dll" or a folder). Counts opens and
// closes so a test can see that every loaded library was freed again.
//
//   auto libs = std::make_shared<testkit::FakeLibraryLoader>();
//   libs->Add("SEVDTA20.DLL", {{"Pruefe", reinterpret_cast<void*>(&FakePruefe)}});
//   compat::Services s = ...; s.libraries = libs;
#pragma once
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "compat/Library.h"

namespace testkit {

class FakeLibraryLoader : public compat::ILibraryLoader {
 public:
  using Table = std::map<std::string, void*>;

  void Add(std::string dllName, Table exports);
  void Remove(std::string_view dllName);

  void* Open(std::string_view windowsName, std::string& error) override;
  void* Symbol(void* handle, std::string_view name) override;
  void Close(void* handle) override;

  int Opens() const;
  int OpenNow() const;  // opened and not yet closed

 private:
  struct Library {
    std::string name;
    Table exports;
  };
  mutable std::mutex m_mutex;
  std::map<std::string, Library> m_libraries;  // by upper-case stem
  int m_opens = 0;
  int m_closes = 0;
};

}  // namespace testkit
