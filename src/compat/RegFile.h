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
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "compat/RegTypes.h"
#include "support/Result.h"

namespace compat {

struct RegValue {
  std::string name;  // "" is the key's default value
  DWORD type = REG_SZ;
  std::string data;  // raw bytes
};

struct RegKey {
  std::string path;  // below the hive root, spelling as created, "" for the root
  std::vector<RegValue> values;  // in creation order
};

// Keys by path without regard to case; a key's parents always exist.
class RegHive {
 public:
  RegHive();
  RegKey* Find(std::string_view path);
  const RegKey* Find(std::string_view path) const;
  // Creates the key and its missing parents; `created` tells whether it was new.
  RegKey& Create(std::string_view path, bool* created = nullptr);
  // Removes the key; with `recursive` false only a key without subkeys.
  // Returns false when nothing was removed (missing, or has subkeys).
  bool Remove(std::string_view path, bool recursive);
  // Direct subkeys in name order.
  std::vector<const RegKey*> Children(std::string_view path) const;
  // The key and everything below it, parents first.
  std::vector<const RegKey*> Subtree(std::string_view path) const;

  static RegValue* FindValue(RegKey& key, std::string_view name);

 private:
  std::map<std::string, RegKey> m_keys;  // by upper-cased path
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

// Parses REGEDIT4 text (CR LF or LF). An error names the line: "line 7: ...".
support::Result<std::vector<RegFileSection>> ParseRegText(std::string_view text);

// Writes keys as REGEDIT4 text (CR LF). `rootName` is put before each path
// ("HKEY_LOCAL_MACHINE"); keys without values are written too, so empty keys
// survive.
std::string FormatRegText(const std::vector<const RegKey*>& keys, std::string_view rootName);

// Splits a key path into its names; empty names (doubled backslashes) are
// dropped. Returns false for a name longer than 255 bytes.
bool SplitKeyPath(std::string_view path, std::vector<std::string>& names);
std::string JoinKeyPath(std::string_view parent, std::string_view child);

}  // namespace compat
