/*
 * Stores CMapStringToString as a list of key/value pairs that is searched in order. Entries keep
 * the order of their first insertion, and this order is what Entries() hands to FillTemplate.
 */
#include "moxfremd/Documents.h"

#include <algorithm>

namespace {

template <class Entries>
auto FindKey(Entries& entries, const std::string& key) {
  return std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == key; });
}

}  // namespace

void CMapStringToString::SetAt(const std::string& key, const std::string& value) {
  auto it = FindKey(m_entries, key);
  if (it != m_entries.end()) {
    it->second = value;
  } else {
    // A new key goes at the end. An existing key keeps its place and only its value changes.
    m_entries.emplace_back(key, value);
  }
}

bool CMapStringToString::Lookup(const std::string& key, std::string& value) const {
  auto it = FindKey(m_entries, key);
  if (it == m_entries.end()) return false;
  // `value` is written only when the key is found.
  value = it->second;
  return true;
}

bool CMapStringToString::RemoveKey(const std::string& key) {
  auto it = FindKey(m_entries, key);
  if (it == m_entries.end()) return false;
  m_entries.erase(it);
  return true;
}
