// The Windows registry stand-in. HKEY_LOCAL_MACHINE lives in <root>/system.reg,
// HKEY_CURRENT_USER in <root>/user.reg, HKEY_CLASSES_ROOT is
// HKEY_LOCAL_MACHINE\SOFTWARE\Classes (format: RegFile.h).
//
// Every call reads the hive file afresh, so changes of other processes are
// seen at once; every change is a read-modify-write under a named lock, then
// an atomic replace of the file, so two processes writing at the same time
// lose nothing and a reader never sees half a file. A hive file that cannot be
// parsed makes every call on that hive answer ERROR_BADDB and is never
// overwritten (RegHiveStatus names the bad line).
//
// Names and data are CP1252. Key and value names are found without regard to
// case and keep the spelling they were created with. There is one view: the
// WOW64 flags are accepted and change nothing. Access rights are not enforced.
//
// An HKEY is a number in a process-wide table, not a pointer: a handle that was
// closed, or never issued, makes every call answer ERROR_INVALID_HANDLE, and a
// closed handle's number is never handed out again.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "compat/RegFile.h"
#include "compat/RegTypes.h"
#include "support/Result.h"

namespace compat {

struct HKEY__;
using HKEY = HKEY__*;

extern HKEY const HKEY_CLASSES_ROOT;
extern HKEY const HKEY_CURRENT_USER;
extern HKEY const HKEY_LOCAL_MACHINE;

// Opens an existing key. subKey may be null or empty (a new handle to `key`).
// ERROR_FILE_NOT_FOUND when it does not exist.
LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD options, REGSAM sam, HKEY* result);

// Opens or creates a key with its missing parents. disposition (optional)
// gets REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY. ERROR_INVALID_PARAMETER
// for an empty subKey, a name over 255 bytes, one with a line break, or a key
// deeper than 512 levels below the hive root (limits: RegFile.h).
LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD reserved, char* cls, DWORD options, REGSAM sam,
                    const void* security, HKEY* result, DWORD* disposition);

// Reads a value (null or "" name: the default value). With data null only
// the type and size are reported. When *cbData is too small for the value the
// answer is ERROR_MORE_DATA and *cbData the size needed. String types come back
// as stored (REG_SZ written by this registry ends with its NUL).
LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* cbData);

// Stores cbData bytes as given (callers include the NUL of a string). A value
// name over 16,383 characters is ERROR_INVALID_PARAMETER.
LONG RegSetValueEx(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD cbData);

LONG RegDeleteValue(HKEY key, const char* valueName);

// Deletes a key without subkeys (ERROR_ACCESS_DENIED when it has some, as on
// Windows); RegDeleteTree deletes a key with everything below it.
LONG RegDeleteKey(HKEY key, const char* subKey);
LONG RegDeleteTree(HKEY key, const char* subKey);

// Enumerate subkeys / values by index; ERROR_NO_MORE_ITEMS past the end.
// cchName: in, the buffer size in characters with the NUL; out, the length
// without it. ERROR_MORE_DATA when a buffer is too small. cls, cchClass and
// lastWrite are accepted and left untouched.
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* cchName, DWORD* reserved, char* cls, DWORD* cchClass,
                  void* lastWrite);
LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* cchName, DWORD* reserved, DWORD* type, BYTE* data,
                  DWORD* cbData);

LONG RegCloseKey(HKEY key);

// Creates the key when missing and stores `value` as REG_SZ (with its NUL):
// the common case of RegCreateKeyEx, RegSetValueEx and RegCloseKey.
LONG RegSetString(HKEY root, const char* subKey, const char* valueName, std::string_view value);

// ---- for the operator's tools (reg query/add/delete/import/export) ----------

// "HKLM\A\B", "HKEY_LOCAL_MACHINE\A\B", "HKCU", "HKCR\..." (any case): the root
// handle and the path below it.
support::Result<std::pair<HKEY, std::string>> ParseRegKeyName(std::string_view fullKey);
// The long root name of a predefined handle ("HKEY_LOCAL_MACHINE").
std::string RegRootName(HKEY root);

struct RegKeySnapshot {
  std::string path;                  // stored spelling below the root
  std::vector<RegValue> values;      // creation order
  std::vector<std::string> subkeys;  // names of the direct subkeys
};
support::Result<RegKeySnapshot> RegReadKey(HKEY root, std::string_view subKey);
// Creates the key when missing and stores the value as REG_SZ (RegString.cpp).
support::Status RegWriteString(HKEY root, const std::string& subKey, const std::string& name, const std::string& value);
// The REG_SZ / REG_EXPAND_SZ value `name` ("" = the default value) of the key
// as text without its NUL; empty when the key or value is missing or of
// another type.
std::string RegReadText(HKEY root, const std::string& subKey, const std::string& name);
// A setting that may be stored as text or as a number: REG_SZ / REG_EXPAND_SZ
// as RegReadText, REG_DWORD as its unsigned decimal text (an installer writes
// numbers so); empty when missing or of another type.
std::string RegReadSetting(HKEY root, const std::string& subKey, const std::string& name);

// Applies a REGEDIT4 file (keys of HKLM, HKCU, HKCR) as one change: both
// hives are read, changed and written under their locks, and when writing the
// second fails the first gets its old bytes back. A file that does not parse,
// or names a key or value beyond the limits, changes nothing; the error names
// its line.
support::Status RegImportFile(const std::filesystem::path& file);
// Writes the key and everything below it as a REGEDIT4 file.
support::Status RegExportKey(HKEY root, std::string_view subKey, const std::filesystem::path& file);

// Ok when the hive of `root` can be read; otherwise the reason with the file
// name and line.
support::Status RegHiveStatus(HKEY root);

}  // namespace compat
