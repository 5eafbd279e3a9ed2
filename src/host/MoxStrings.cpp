#include "host/MoxStrings.h"

#include <map>
#include <mutex>

#include "support/CodePage.h"

namespace {

std::mutex& Mutex() {
  static std::mutex m;
  return m;
}

std::map<unsigned, std::string>& Table() {
  static std::map<unsigned, std::string> table;
  return table;
}

}  // namespace

bool LoadMoxString(unsigned id, std::string& text) {
  std::lock_guard<std::mutex> lock(Mutex());
  auto it = Table().find(id);
  if (it == Table().end()) {
    text.clear();
    return false;
  }
  text = it->second;
  return true;
}

std::string LoadMoxString(unsigned id) {
  std::string text;
  LoadMoxString(id, text);
  return text;
}

namespace host {

bool RegisterMoxString(unsigned id, std::string_view utf8Text) {
  std::lock_guard<std::mutex> lock(Mutex());
  std::string ansi = support::Utf8ToAnsi(utf8Text);
  auto [it, inserted] = Table().emplace(id, ansi);
  return inserted || it->second == ansi;
}

}  // namespace host
