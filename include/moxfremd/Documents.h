// Documents: opening files with the program the workstation associates with
// their type, and letters made from RTF templates. Texts are CP1252; paths
// are Windows paths (files under the data path are database-held).
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "compat/Window.h"

// The host's string-to-string map as the letters use it: placeholder ->
// replacement. It keeps the order in which keys were first set, and that is
// the order in which a letter replaces them. Setting a key again changes its
// value in place.
class CMapStringToString {
 public:
  void SetAt(const std::string& key, const std::string& value);
  bool Lookup(const std::string& key, std::string& value) const;
  bool RemoveKey(const std::string& key);
  void RemoveAll() { m_entries.clear(); }
  int GetCount() const { return static_cast<int>(m_entries.size()); }
  bool IsEmpty() const { return m_entries.empty(); }
  // The entries in iteration order.
  const std::vector<std::pair<std::string, std::string>>& Entries() const { return m_entries; }

 private:
  std::vector<std::pair<std::string, std::string>> m_entries;
};

extern "C" {

// Asks the shell to "open" the file (no parameters, no working directory).
// True when a program was started for it; false when the file's type has no
// program (neither in the root's associations nor on the desktop) or it could
// not be started. Does not wait.
bool OpenFileByType(compat::HWND window, const char* path, int showMode);

// Opens a temporary copy of a (database-held) file and waits until the
// program that opens it has ended, at most the host's limit for waits
// (host::HostServices::waitLimit, none by default); the copy is removed then.
// False when no copy could be made, the shell could not open it or the
// program still ran at the limit.
bool OpenFileByTypeDB(compat::HWND window, const char* path, int showMode);

// Fills the template <data path>\rtfvorlagen\<templateName>: each entry of
// `values`, in the map's order, replaces every occurrence of its placeholder
// (a value that holds a later entry's placeholder is replaced again; one that
// holds its own is not). Values are written as RTF text: "\", "{", "}" are
// escaped and characters beyond ASCII become "\'hh", so the letter stays
// valid RTF and shows them. The letter is saved at `outputPath` (database-held
// under the data path) and opened with wait (as OpenFileByTypeDB). False when
// the template cannot be read, the letter cannot be saved or not be opened, or
// the program still ran at the host's limit for waits.
bool ShowRTFFileEx(compat::HWND window, const char* templateName, const CMapStringToString& values,
                   const char* outputPath);

// ShowRTFFileEx into a new temporary file "mox....rtf" of the host's temp
// folder; false when no temporary name could be had.
bool ShowRTFFile(compat::HWND window, const char* templateName, const CMapStringToString& values);
}
