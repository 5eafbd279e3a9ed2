// The hive files behind the registry (Registry.h): reading one into a RegHive,
// and changing one or both under their named locks so that a change that
// fails leaves every hive as it was. Internal to compat/.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compat/RegFile.h"
#include "compat/RegTypes.h"
#include "support/Result.h"

namespace compat {

enum class HiveId { Machine, User };

const char* HiveFileName(HiveId id);

// Which hive and path below its root a full key name of a .reg file means
// (HKEY_CLASSES_ROOT\x is HKEY_LOCAL_MACHINE\SOFTWARE\Classes\x); false for
// an unknown root. Defined with the handles in Registry.cpp.
bool ResolveFileKey(std::string_view fullKey, HiveId& hive, std::string& path);

// Applies one [KEY] block; false when its key lies beyond the key limits.
bool ApplySection(RegHive& hive, const std::string& path, const RegFileSection& sec);
// The key limits in words, for error messages.
std::string KeyLimitsText();

// The hive as its file holds it (empty when there is no file). Errors name
// the file and line, or the size limit.
support::Result<RegHive> LoadHive(HiveId id);

// One hive within a change: as read, as changed, and whether to write it.
struct HiveEdit {
  HiveId id;
  std::optional<std::string> oldText;
  RegHive hive;
  bool changed = false;
};

// Read-modify-write of several hives, all under their locks (always taken
// in the order Machine, User). fn returns an error code and sets `changed`
// on the hives to write back. The changed hives are written one after the
// other; when a write fails, the hives already written get their old bytes
// back, so a change that fails leaves every hive as it was. ERROR_BADDB: a
// hive could not be read; ERROR_CANTWRITE: not locked or not written, or a
// hive would grow past kMaxRegFileSize (then said in `why`).
LONG ModifyHives(const std::vector<HiveId>& ids, const std::function<LONG(std::vector<HiveEdit>&)>& fn,
                 std::string* why = nullptr);
// The same for one hive.
LONG Modify(HiveId id, const std::function<LONG(RegHive&, bool&)>& fn);

}  // namespace compat
