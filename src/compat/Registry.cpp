/*
 * Emulates the Win32 registry API over hive files. Numbered handles map to a hive and a path below
 * its root. Every read loads the hive afresh through Read, and every change goes through Modify
 * with a callback that edits the loaded hive and sets `changed` when it altered something. The
 * three predefined roots resolve without the handle table, and HKEY_CLASSES_ROOT is the machine
 * hive's SOFTWARE\Classes. The operator's tools parse full key names, import and export REGEDIT4
 * files and report whether a hive loads. An import validates every section before editing all
 * involved hives in one ModifyHives call.
 */
#include "compat/Registry.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "compat/PathMap.h"
#include "compat/RegistryHives.h"
#include "compat/posix/AtomicFile.h"

namespace compat {

namespace {

// What a handle stands for. Handles are numbers in a process-wide table (as the
// window, service and library layers keep theirs), never pointers to the state:
// a closed, forged or never-issued handle is simply not in the table. Numbers
// are not reused, so a stale handle cannot reach a key opened later.
struct KeyRef {
  // Which hive file the handle's path lives in.
  HiveId hive;
  std::string path;  // below the hive root
};

// The predefined roots carry Windows' own numbers.
constexpr std::uintptr_t kClassesRoot = 0x80000000, kCurrentUser = 0x80000001, kLocalMachine = 0x80000002;

// Guards both g_handles and g_nextHandle, so two threads opening keys never get the same number.
std::mutex g_handlesMutex;
std::unordered_map<std::uintptr_t, KeyRef> g_handles;
// Numbers are issued upward from here in steps of four. The table is consulted only for numbers
// that are not one of the three predefined roots, because Lookup checks those first.
std::uintptr_t g_nextHandle = 0x1000;

HKEY ToHandle(std::uintptr_t n) { return reinterpret_cast<HKEY>(n); }
std::uintptr_t ToNumber(HKEY k) { return reinterpret_cast<std::uintptr_t>(k); }

// Lets callers tell a predefined root whose path does not exist yet, such as SOFTWARE\Classes in a
// new machine hive, from an opened key that has since been deleted.
bool IsPredefined(HKEY k) {
  std::uintptr_t n = ToNumber(k);
  return n == kClassesRoot || n == kCurrentUser || n == kLocalMachine;
}

// A copy of what the handle stands for, or nullopt for a handle that is not
// open. A copy, so another thread closing the handle meanwhile harms nothing.
std::optional<KeyRef> Lookup(HKEY k) {
  // Predefined roots never enter the table, so they never go stale and closing them changes
  // nothing.
  switch (ToNumber(k)) {
    case kClassesRoot: return KeyRef{HiveId::Machine, "SOFTWARE\\Classes"};
    case kCurrentUser: return KeyRef{HiveId::User, ""};
    case kLocalMachine: return KeyRef{HiveId::Machine, ""};
    default: break;
  }
  std::lock_guard<std::mutex> lock(g_handlesMutex);
  auto it = g_handles.find(ToNumber(k));
  if (it == g_handles.end()) return std::nullopt;
  return it->second;
}

HKEY OpenHandle(KeyRef ref) {
  std::lock_guard<std::mutex> lock(g_handlesMutex);
  std::uintptr_t n = g_nextHandle;
  g_nextHandle += 4;  // Windows handles are multiples of four
  g_handles.emplace(n, std::move(ref));
  return ToHandle(n);
}

bool CloseHandle(HKEY k) {
  std::lock_guard<std::mutex> lock(g_handlesMutex);
  // An erase count of one distinguishes a real close from closing an unknown or already-closed
  // handle.
  return g_handles.erase(ToNumber(k)) == 1;
}

// Key and value names end up on lines of REGEDIT4 text, so a CR or LF in a name is refused before
// it reaches a hive.
bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Runs fn on a freshly read hive and the key behind the handle.
LONG Read(HKEY handle, const std::function<LONG(RegHive&, RegKey&)>& fn) {
  std::optional<KeyRef> key = Lookup(handle);
  if (!key) return ERROR_INVALID_HANDLE;
  auto hive = LoadHive(key->hive);
  if (!hive) return ERROR_BADDB;
  RegKey* k = hive->Find(key->path);
  // A missing key behind a predefined root simply does not exist yet. Behind an opened handle it
  // means the key was removed after it was opened.
  if (!k) return IsPredefined(handle) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
  return fn(*hive, *k);
}

// A null value name means the key's default value, which is stored under "".
std::string ValueName(const char* name) { return name ? name : ""; }

// The path of `names` below `base`, built in one pass.
std::string Below(std::string base, const std::vector<std::string>& names) {
  // SplitKeyPath has already dropped empty names, so base "SOFTWARE" with {"A","B"} gives
  // "SOFTWARE\A\B", and base "" gives "A\B" without a leading backslash.
  for (const auto& n : names) {
    if (!base.empty()) base += '\\';
    base += n;
  }
  return base;
}

LONG CopyOut(const std::string& data, BYTE* out, DWORD* cb) {
  // Follows the Win32 size protocol. With no buffer, *cb receives the needed size. If the buffer
  // is too small, *cb receives the needed size and nothing is copied: 5 bytes of data with *cb 3
  // gives *cb 5 and ERROR_MORE_DATA.
  if (out && !cb) return ERROR_INVALID_PARAMETER;
  if (!cb) return ERROR_SUCCESS;
  DWORD need = static_cast<DWORD>(data.size());
  if (out && *cb < need) {
    *cb = need;
    return ERROR_MORE_DATA;
  }
  if (out) std::memcpy(out, data.data(), data.size());
  *cb = need;
  return ERROR_SUCCESS;
}

LONG CopyName(const std::string& n, char* out, DWORD* cch) {
  if (!out || !cch) return ERROR_INVALID_PARAMETER;
  // Room for the terminating NUL is required, so "Run" needs *cch of at least 4. On success *cch
  // is 3, the length without the NUL. Unlike CopyOut, a short buffer does not learn the needed
  // size.
  if (*cch < n.size() + 1) return ERROR_MORE_DATA;
  std::memcpy(out, n.c_str(), n.size() + 1);
  *cch = static_cast<DWORD>(n.size());
  return ERROR_SUCCESS;
}

}  // namespace

// Which hive and path a full key name of a .reg file means.
bool ResolveFileKey(std::string_view fullKey, HiveId& hive, std::string& path) {
  auto parsed = ParseRegKeyName(fullKey);
  if (!parsed) return false;
  // parsed->first is always one of the three predefined handles, so Lookup answers from its
  // switch. HKCR\.txt resolves to the machine hive and path "SOFTWARE\Classes\.txt".
  std::optional<KeyRef> root = Lookup(parsed->first);
  hive = root->hive;
  path = JoinKeyPath(root->path, parsed->second);
  return true;
}

HKEY const HKEY_CLASSES_ROOT = ToHandle(kClassesRoot);
HKEY const HKEY_CURRENT_USER = ToHandle(kCurrentUser);
HKEY const HKEY_LOCAL_MACHINE = ToHandle(kLocalMachine);

LONG RegOpenKeyEx(HKEY handle, const char* subKey, DWORD, REGSAM, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::optional<KeyRef> key = Lookup(handle);
  if (!key) return ERROR_INVALID_HANDLE;
  std::vector<std::string> names;
  // The split only checks name lengths; the lookup below uses the joined text.
  if (!SplitKeyPath(subKey ? subKey : "", names)) return ERROR_INVALID_PARAMETER;
  std::string stored;
  LONG rc = Read(handle, [&](RegHive& hive, RegKey& base) {
    RegKey* k = hive.Find(JoinKeyPath(base.Path(), subKey ? subKey : ""));
    if (!k) return ERROR_FILE_NOT_FOUND;
    // The handle keeps the path as spelled when the keys were created, not as the caller typed it.
    // Opening "software\vendor" stores "SOFTWARE\Vendor" if it was created that way.
    stored = k->Path();
    return ERROR_SUCCESS;
  });
  if (rc != ERROR_SUCCESS) return rc;
  *result = OpenHandle(KeyRef{key->hive, stored});
  return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY handle, const char* subKey, DWORD, char*, DWORD, REGSAM, const void*, HKEY* result,
                    DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::optional<KeyRef> key = Lookup(handle);
  if (!key) return ERROR_INVALID_HANDLE;
  std::vector<std::string> names;
  // Unlike opening, creation needs an explicit subkey.
  if (!subKey || !SplitKeyPath(subKey, names) || HasLineBreak(subKey)) return ERROR_INVALID_PARAMETER;
  std::string stored;
  bool created = false;
  LONG rc = Modify(key->hive, [&](RegHive& hive, bool& changed) {
    // A deleted key may not be revived through a stale handle. A predefined root's missing path is
    // created here together with the subkey.
    if (!hive.Find(key->path) && !IsPredefined(handle)) return ERROR_KEY_DELETED;
    RegKey* k = hive.Create(JoinKeyPath(key->path, subKey), &created);
    if (!k) return ERROR_INVALID_PARAMETER;  // deeper than kMaxKeyDepth
    stored = k->Path();
    // Opening an existing key reports no change, so only a new key counts as an edit.
    changed = created;
    return ERROR_SUCCESS;
  });
  if (rc != ERROR_SUCCESS) return rc;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = OpenHandle(KeyRef{key->hive, stored});
  return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD*, DWORD* type, BYTE* data, DWORD* cbData) {
  return Read(key, [&](RegHive&, RegKey& k) {
    RegValue* v = k.FindValue(ValueName(valueName));
    if (!v) return ERROR_FILE_NOT_FOUND;
    // The type is reported even when CopyOut then fails for lack of room.
    if (type) *type = v->type;
    return CopyOut(v->data, data, cbData);
  });
}

LONG RegSetValueEx(HKEY handle, const char* valueName, DWORD, DWORD type, const BYTE* data, DWORD cbData) {
  std::optional<KeyRef> key = Lookup(handle);
  if (!key) return ERROR_INVALID_HANDLE;
  std::string name = ValueName(valueName);
  // Null data is accepted only with a zero length, which stores an empty value.
  if (HasLineBreak(name) || name.size() > kMaxValueNameLength || (!data && cbData)) return ERROR_INVALID_PARAMETER;
  std::string bytes(reinterpret_cast<const char*>(data), data ? cbData : 0);
  return Modify(key->hive, [&](RegHive& hive, bool& changed) {
    RegKey* k = hive.Find(key->path);
    // Writing to a predefined root whose path does not exist yet, such as HKCR in a fresh machine
    // hive, creates that path first.
    if (!k && IsPredefined(handle)) k = hive.Create(key->path);
    if (!k) return ERROR_KEY_DELETED;
    k->SetValue(name, type, std::move(bytes));
    changed = true;
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteValue(HKEY handle, const char* valueName) {
  std::optional<KeyRef> key = Lookup(handle);
  if (!key) return ERROR_INVALID_HANDLE;
  return Modify(key->hive, [&](RegHive& hive, bool& changed) {
    RegKey* k = hive.Find(key->path);
    if (!k) return IsPredefined(handle) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
    // Removing a value that is not there is an error and leaves the hive unchanged.
    if (!k->RemoveValue(ValueName(valueName))) return ERROR_FILE_NOT_FOUND;
    changed = true;
    return ERROR_SUCCESS;
  });
}

namespace {

LONG DeleteKey(HKEY handle, const char* subKey, bool recursive) {
  std::optional<KeyRef> key = Lookup(handle);
  if (!key) return ERROR_INVALID_HANDLE;
  std::vector<std::string> names;
  if (!SplitKeyPath(subKey ? subKey : "", names)) return ERROR_INVALID_PARAMETER;
  // Deleting a single key needs a subkey name; only the recursive form may remove the handle's own
  // key.
  if (names.empty() && !recursive) return ERROR_INVALID_PARAMETER;
  return Modify(key->hive, [&](RegHive& hive, bool& changed) {
    std::string path = Below(key->path, names);
    // Neither a hive root nor the key behind a predefined handle can be removed, so
    // RegDeleteTree(HKEY_CLASSES_ROOT, "") keeps SOFTWARE\Classes.
    if (path.empty() || (IsPredefined(handle) && names.empty())) return ERROR_ACCESS_DENIED;  // a root stays
    if (!hive.Find(path)) return ERROR_FILE_NOT_FOUND;
    // The key was found above, so a failed removal here means it still has subkeys and recursion
    // was not asked for.
    if (!hive.Remove(path, recursive)) return ERROR_ACCESS_DENIED;
    changed = true;
    return ERROR_SUCCESS;
  });
}

}  // namespace

LONG RegDeleteKey(HKEY key, const char* subKey) { return DeleteKey(key, subKey, false); }
LONG RegDeleteTree(HKEY key, const char* subKey) { return DeleteKey(key, subKey, true); }

LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* cchName, DWORD*, char*, DWORD*, void*) {
  return Read(key, [&](RegHive& hive, RegKey& k) {
    // Each call reloads the hive and sorts the subkeys by name again, so indexes stay consistent
    // only while no other change lands between calls.
    auto children = hive.Children(k.Path());
    if (index >= children.size()) return ERROR_NO_MORE_ITEMS;
    return CopyName(children[index]->Name(), name, cchName);
  });
}

LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* cchName, DWORD*, DWORD* type, BYTE* data, DWORD* cbData) {
  return Read(key, [&](RegHive&, RegKey& k) {
    if (index >= k.Values().size()) return ERROR_NO_MORE_ITEMS;
    // Values follow creation order. The list is walked from the start, so fetching index n costs n
    // steps.
    const RegValue& v = *std::next(k.Values().begin(), index);
    if (LONG rc = CopyName(v.name, name, cchName); rc != ERROR_SUCCESS) return rc;
    if (type) *type = v.type;
    return CopyOut(v.data, data, cbData);
  });
}

LONG RegCloseKey(HKEY key) {
  // Predefined roots are never in the table, so closing one always succeeds.
  if (IsPredefined(key)) return ERROR_SUCCESS;
  return CloseHandle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// ---- operator's tools -----------------------------------------------------------

support::Result<std::pair<HKEY, std::string>> ParseRegKeyName(std::string_view fullKey) {
  // Splits at the first backslash only. "hklm\Software\X" gives HKEY_LOCAL_MACHINE and
  // "Software\X", and "HKCU" alone gives an empty rest. Roots match either spelling without regard
  // to case.
  size_t cut = fullKey.find('\\');
  std::string_view root = fullKey.substr(0, cut);
  std::string rest(cut == std::string_view::npos ? std::string_view() : fullKey.substr(cut + 1));
  struct {
    const char* shortName;
    const char* longName;
    HKEY key;
  } const roots[] = {{"HKLM", "HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                     {"HKCU", "HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                     {"HKCR", "HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT}};
  for (const auto& r : roots)
    if (NamesEqualNoCase(root, r.shortName) || NamesEqualNoCase(root, r.longName))
      return std::pair<HKEY, std::string>{r.key, rest};
  return support::MakeError(support::Errc::InvalidArgument,
                            "unknown registry root '" + std::string(root) + "' (HKLM, HKCU or HKCR)");
}

std::string RegRootName(HKEY root) {
  if (root == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
  if (root == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
  // Any handle other than the two named ones is named HKEY_LOCAL_MACHINE.
  return "HKEY_LOCAL_MACHINE";
}

LONG RegSetString(HKEY root, const char* subKey, const char* valueName, std::string_view value) {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyEx(root, subKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  std::string data(value);
  // The size includes the terminating NUL, as stored REG_SZ data does.
  rc = RegSetValueEx(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                     static_cast<DWORD>(data.size() + 1));
  // The handle is closed whether or not the write succeeded, and the write's status is returned.
  RegCloseKey(key);
  return rc;
}

support::Result<RegKeySnapshot> RegReadKey(HKEY rootHandle, std::string_view subKey) {
  std::optional<KeyRef> root = Lookup(rootHandle);
  if (!root) return support::MakeError(support::Errc::InvalidArgument, "invalid key handle");
  auto hive = LoadHive(root->hive);
  if (!hive) return hive.error();
  std::vector<std::string> names;
  if (!SplitKeyPath(subKey, names)) return support::MakeError(support::Errc::InvalidArgument, "key name too long");
  // The path is built from the split names, so doubled backslashes in subKey are ignored.
  std::string path = Below(root->path, names);
  const RegKey* k = hive->Find(path);
  if (!k) return support::MakeError(support::Errc::NotFound, "the registry key was not found");
  // The snapshot copies the values in creation order and the direct subkey names in name order, so
  // it outlives the hive loaded here.
  RegKeySnapshot snap{k->Path(), {k->Values().begin(), k->Values().end()}, {}};
  for (const RegKey* child : hive->Children(path)) snap.subkeys.push_back(child->Name());
  return snap;
}

support::Status RegImportFile(const std::filesystem::path& file) {
  // A file larger than kMaxRegFileSize is refused before parsing.
  auto text = posix::ReadWholeFile(file, kMaxRegFileSize);
  if (!text) return text.error();
  auto sections = ParseRegText(*text);
  if (!sections) return support::MakeError(support::Errc::Parse, file.string() + ": " + sections.error().message);
  struct Planned {
    HiveId hive;
    std::string path;
    const RegFileSection* sec;
  };
  std::vector<Planned> plan;
  // Every section is resolved and checked against the key limits before any hive is touched, so a
  // bad root or path anywhere fails the import with its line number and no edit made. Each plan
  // entry points into `sections`, which lives until the function returns.
  for (const auto& sec : *sections) {
    Planned p{HiveId::Machine, {}, &sec};
    if (!ResolveFileKey(sec.key, p.hive, p.path))
      return support::MakeError(support::Errc::Parse, file.string() + ": line " + std::to_string(sec.line) +
                                                         ": unknown registry root in '" + sec.key + "'");
    std::vector<std::string> names;
    if (!SplitKeyPath(p.path, names) || names.size() > kMaxKeyDepth || HasLineBreak(p.path))
      return support::MakeError(support::Errc::Parse, file.string() + ": line " + std::to_string(sec.line) + ": " + KeyLimitsText());
    plan.push_back(std::move(p));
  }
  std::vector<HiveId> hives;
  // Lists each involved hive once, machine first. Sections for HKCU, HKLM and HKCU give {Machine,
  // User}.
  for (HiveId id : {HiveId::Machine, HiveId::User})
    for (const auto& p : plan)
      if (p.hive == id) {
        hives.push_back(id);
        break;
      }
  int badLine = 0;
  std::string why;
  // All sections are applied inside one ModifyHives call. Sections reach a hive in file order, and
  // the first section ApplySection refuses stops the whole call with that section's line.
  LONG rc = ModifyHives(hives, [&](std::vector<HiveEdit>& edits) {
    for (auto& edit : edits)
      for (const auto& p : plan) {
        if (p.hive != edit.id) continue;
        if (!ApplySection(edit.hive, p.path, *p.sec)) {
          badLine = p.sec->line;
          return ERROR_INVALID_PARAMETER;
        }
        edit.changed = true;
      }
    return ERROR_SUCCESS;
  }, &why);
  if (rc == ERROR_SUCCESS) return {};
  // A non-empty `why` from ModifyHives is reported with EFBIG.
  if (!why.empty()) return support::MakeError(support::Errc::Io, why + "; no hive was changed", EFBIG);
  if (badLine)
    return support::MakeError(support::Errc::Parse, file.string() + ": line " + std::to_string(badLine) + ": " + KeyLimitsText());
  // On ERROR_BADDB, the load error of the first involved hive that fails to load is returned in
  // place of the generic message.
  if (rc == ERROR_BADDB)
    for (HiveId id : hives)
      if (auto st = RegHiveStatus(id == HiveId::Machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER); !st) return st;
  return support::MakeError(support::Errc::Io, "cannot write the registry; no hive was changed");
}

support::Status RegExportKey(HKEY rootHandle, std::string_view subKey, const std::filesystem::path& file) {
  std::optional<KeyRef> root = Lookup(rootHandle);
  if (!root) return support::MakeError(support::Errc::InvalidArgument, "invalid key handle");
  auto hive = LoadHive(root->hive);
  if (!hive) return hive.error();
  std::vector<std::string> names;
  if (!SplitKeyPath(subKey, names)) return support::MakeError(support::Errc::InvalidArgument, "key name too long");
  std::string path = Below(root->path, names);
  if (!hive->Find(path)) return support::MakeError(support::Errc::NotFound, "the registry key was not found");
  // The name comes from the hive, not from the handle. Since the path already holds the root's own
  // path, exporting HKCR\.txt writes [HKEY_LOCAL_MACHINE\SOFTWARE\Classes\.txt].
  std::string rootName = root->hive == HiveId::Machine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
  return posix::WriteFileAtomic(file, FormatRegText(hive->Subtree(path), rootName));
}

// Loads the hive behind the handle only to surface LoadHive's error, or success if it loads.
support::Status RegHiveStatus(HKEY rootHandle) {
  std::optional<KeyRef> root = Lookup(rootHandle);
  if (!root) return support::MakeError(support::Errc::InvalidArgument, "invalid key handle");
  auto hive = LoadHive(root->hive);
  if (!hive) return hive.error();
  return {};
}

}  // namespace compat
