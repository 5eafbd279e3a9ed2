// The registry's storage: one hive (a tree of keys with typed values) and the
// REGEDIT4 text format it is kept in. The hive files under the workstation
// root (system.reg, user.reg) and the files of `reg import`/`reg export` are
// all this format, CP1252, so people can read and edit them:
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Vendor\Program]
//   @="default value"
//   "Path"="C:\\Program\\"          REG_SZ (\\ and \" escaped)
//   "Count"=dword:0000012c          REG_DWORD
//   "Blob"=hex:01,02,ff             REG_BINARY
//   "Home"=hex(2):25,00             other types: hex(<type>), raw bytes
//   "Gone"=-                        (import only) deletes the value
//   [-HKEY_LOCAL_MACHINE\SOFTWARE\Old]   (import only) deletes the key tree
//
// Value data is kept as the raw bytes Windows would keep (REG_SZ with its
// terminating NUL), so every value round-trips through the text form.
#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "compat/RegTypes.h"
#include "support/Result.h"

namespace compat {

struct RegValue {
  std::string name;  // "" is the key's default value
  DWORD type = REG_SZ;
  std::string data;  // raw bytes
};

// Windows' limits, kept here so that no hive and no import can hold more.
constexpr size_t kMaxKeyNameLength = 255;      // one name between backslashes
constexpr size_t kMaxKeyDepth = 512;           // names below the hive root
constexpr size_t kMaxValueNameLength = 16383;
// The largest REGEDIT4 file read or written: a hive file, or a file for `reg
// import`. A larger file is not read; a change that would grow a hive past it
// is refused.
constexpr std::uintmax_t kMaxRegFileSize = 16u << 20;

// One key of a hive: its own name, its values and its subkeys. A tree rather
// than a table of full paths, so that finding or creating a key costs its
// path's length and a deep key does not repeat its parents' names.
class RegKey {
 public:
  RegKey(std::string name, RegKey* parent) : m_name(std::move(name)), m_parent(parent) {}
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;

  const std::string& Name() const { return m_name; }  // spelling as created, "" for the root
  std::string Path() const;                           // below the hive root, "" for the root

  const std::list<RegValue>& Values() const { return m_values; }  // creation order
  RegValue* FindValue(std::string_view name);
  // A new name goes to the end; an existing one keeps its spelling and place.
  void SetValue(std::string_view name, DWORD type, std::string data);
  bool RemoveValue(std::string_view name);

 private:
  friend class RegHive;
  std::string m_name;
  RegKey* m_parent;
  std::list<RegValue> m_values;
  std::unordered_map<std::string, std::list<RegValue>::iterator> m_valueIndex;  // by upper-cased name
  std::map<std::string, std::unique_ptr<RegKey>> m_children;                    // by upper-cased name
};

// Keys by path without regard to case; a key's parents always exist. Every
// operation costs at most the length of the path it is given, or the size of
// what it returns.
class RegHive {
 public:
  RegHive();
  RegKey* Find(std::string_view path);
  const RegKey* Find(std::string_view path) const;
  // Creates the key and its missing parents; `created` tells whether it was
  // new. Null (nothing created) for a path beyond the limits above.
  RegKey* Create(std::string_view path, bool* created = nullptr);
  // Removes the key; with `recursive` false only a key without subkeys.
  // Returns false when nothing was removed (missing, or has subkeys).
  bool Remove(std::string_view path, bool recursive);
  // Direct subkeys in name order.
  std::vector<const RegKey*> Children(std::string_view path) const;
  // The key and everything below it, parents first.
  std::vector<const RegKey*> Subtree(std::string_view path) const;

 private:
  std::unique_ptr<RegKey> m_root;  // held by pointer: children point at their parent
};

// One "[KEY]" block of a .reg file and the value lines under it.
struct RegFileEntry {
  int line = 0;
  bool remove = false;  // "name"=-
  RegValue value;
};
struct RegFileSection {
  int line = 0;
  std::string key;      // full name as written, e.g. HKEY_LOCAL_MACHINE\SOFTWARE\X
  bool remove = false;  // [-KEY]
  std::vector<RegFileEntry> entries;
};

// Parses REGEDIT4 text (CR LF or LF). An error names the line: "line 7: ...";
// a key name or depth, or a value name, beyond the limits above is an error.
support::Result<std::vector<RegFileSection>> ParseRegText(std::string_view text);

// Writes keys as REGEDIT4 text (CR LF). `rootName` is put before each path
// ("HKEY_LOCAL_MACHINE"); keys without values are written too, so empty keys
// survive.
std::string FormatRegText(const std::vector<const RegKey*>& keys, std::string_view rootName);

// Splits a key path into its names; empty names (doubled backslashes) are
// dropped. Returns false for a name longer than kMaxKeyNameLength.
bool SplitKeyPath(std::string_view path, std::vector<std::string>& names);
std::string JoinKeyPath(std::string_view parent, std::string_view child);

}  // namespace compat
