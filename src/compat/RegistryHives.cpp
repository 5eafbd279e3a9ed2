// Reading, building and writing the hive files (RegistryHives.h).
#include "compat/RegistryHives.h"

#include <cerrno>
#include <chrono>
#include <memory>

#include "compat/NamedLock.h"
#include "compat/PathMap.h"
#include "compat/posix/AtomicFile.h"

namespace compat {

const char* HiveFileName(HiveId id) { return id == HiveId::Machine ? "system.reg" : "user.reg"; }

namespace {

// Long enough for any ordinary writer; a stuck writer must not hang callers forever.
constexpr std::chrono::seconds kWriteLockWait{30};

// Resolved against RootDir() at each call, so the path follows whatever root is current when the
// hive is read or written.
std::filesystem::path HivePath(HiveId id) { return RootDir() / HiveFileName(id); }

// The hive file's text; nullopt when there is no file yet.
support::Result<std::optional<std::string>> ReadHiveText(HiveId id) {
  std::filesystem::path file = HivePath(id);
  std::error_code ec;
  // A missing file is not an error: nullopt means no file yet, which callers turn into an empty
  // hive. The error_code overload keeps exists from throwing, so a path that cannot be checked
  // also counts as absent.
  if (!std::filesystem::exists(file, ec)) return std::optional<std::string>();
  auto text = posix::ReadWholeFile(file, kMaxRegFileSize);
  if (!text) return text.error();
  return std::optional<std::string>(std::move(*text));
}

support::Result<RegHive> BuildHive(HiveId id, std::string_view text) {
  std::string file = HivePath(id).string();
  auto sections = ParseRegText(text);
  if (!sections) return support::MakeError(support::Errc::Parse, file + ": " + sections.error().message);
  RegHive hive;
  for (const auto& sec : *sections) {
    HiveId owner;
    std::string path;
    std::string where = file + ": line " + std::to_string(sec.line) + ": ";
    // Each section must resolve to this very hive; a HKEY_CLASSES_ROOT section resolves to
    // Machine, so it is accepted in system.reg and refused in user.reg.
    if (!ResolveFileKey(sec.key, owner, path) || owner != id)
      return support::MakeError(support::Errc::Parse, where + "key does not belong to this hive");
    if (!ApplySection(hive, path, sec)) return support::MakeError(support::Errc::Parse, where + KeyLimitsText());
  }
  return hive;
}

std::string HiveText(HiveId id, const RegHive& hive) {
  std::vector<const RegKey*> keys;
  // A key with an empty name is written only when it holds values, so an empty root gets no [KEY]
  // section of its own.
  for (const RegKey* k : hive.Subtree(""))
    if (!k->Name().empty() || !k->Values().empty()) keys.push_back(k);
  return FormatRegText(keys, id == HiveId::Machine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER");
}

// Puts a hive file back as it was before a change: its old text, or no file.
void RestoreHiveFile(HiveId id, const std::optional<std::string>& oldText) {
  std::error_code ec;
  if (oldText) {
    (void)posix::WriteFileAtomic(HivePath(id), *oldText);
  } else {
    // No old text means the file did not exist before the change, so removing it restores that
    // state.
    std::filesystem::remove(HivePath(id), ec);
  }
}

// One lock per hive file, so changes to system.reg and user.reg do not wait on each other.
std::string LockName(HiveId id) { return std::string("registry ") + HiveFileName(id); }

}  // namespace

// False when a key of the section lies beyond the key limits (RegFile.h).
bool ApplySection(RegHive& hive, const std::string& path, const RegFileSection& sec) {
  if (sec.remove) {
    // Deletes the key with its whole subtree; the result of Remove is not checked, so such a
    // section always succeeds.
    hive.Remove(path, true);
    return true;
  }
  RegKey* key = hive.Create(path);
  if (!key) return false;
  for (const auto& e : sec.entries) {
    if (e.remove) {
      key->RemoveValue(e.value.name);
    } else {
      key->SetValue(e.value.name, e.value.type, e.value.data);
    }
  }
  return true;
}

std::string KeyLimitsText() {
  return "key name longer than " + std::to_string(kMaxKeyNameLength) + " characters or deeper than " +
         std::to_string(kMaxKeyDepth) + " levels";
}

support::Result<RegHive> LoadHive(HiveId id) {
  auto text = ReadHiveText(id);
  if (!text) return text.error();
  return *text ? BuildHive(id, **text) : RegHive();
}

LONG ModifyHives(const std::vector<HiveId>& ids, const std::function<LONG(std::vector<HiveEdit>&)>& fn,
                 std::string* why) {
  std::vector<std::unique_ptr<NamedLock>> locks;
  std::vector<HiveEdit> edits;
  for (HiveId id : ids) {
    // The locks live in `locks` until return, so every early return below releases them. They are
    // taken in the order of `ids`, which is why callers must keep Machine before User.
    locks.push_back(std::make_unique<NamedLock>(LockName(id)));
    if (!locks.back()->Lock(kWriteLockWait)) return ERROR_CANTWRITE;
    auto text = ReadHiveText(id);
    if (!text) return ERROR_BADDB;
    auto hive = *text ? BuildHive(id, **text) : RegHive();
    if (!hive) return ERROR_BADDB;
    // oldText is kept so a failed write of a later hive can put this one back.
    edits.push_back(HiveEdit{id, std::move(*text), std::move(*hive)});
  }
  LONG rc = fn(edits);
  // fn failed: nothing is written and the locks are released on return.
  if (rc != ERROR_SUCCESS) return rc;
  std::vector<std::string> texts;
  for (const auto& e : edits) {
    // Unchanged hives get an empty placeholder so texts[i] stays aligned with edits[i].
    texts.push_back(e.changed ? HiveText(e.id, e.hive) : std::string());
    // All sizes are checked before any file is written, so an oversized hive leaves every file
    // untouched. The shift turns bytes into MiB: a limit of 8 << 20 bytes prints as 8.
    if (texts.back().size() <= kMaxRegFileSize) continue;
    if (why)
      *why = std::string(HiveFileName(e.id)) + " would grow past " + std::to_string(kMaxRegFileSize >> 20) +
             " MiB, the limit for a hive";
    return ERROR_CANTWRITE;
  }
  std::error_code ec;
  // The root may not exist yet; an error here is ignored because the write that follows reports
  // it.
  std::filesystem::create_directories(RootDir(), ec);
  for (size_t i = 0; i < edits.size(); ++i) {
    if (!edits[i].changed || posix::WriteFileAtomic(HivePath(edits[i].id), texts[i])) continue;
    // Hives written before the failing one get their old bytes, or their absence, back.
    for (size_t j = 0; j < i; ++j)
      if (edits[j].changed) RestoreHiveFile(edits[j].id, edits[j].oldText);
    return ERROR_CANTWRITE;
  }
  return ERROR_SUCCESS;
}

LONG Modify(HiveId id, const std::function<LONG(RegHive&, bool&)>& fn) {
  return ModifyHives({id}, [&](std::vector<HiveEdit>& edits) { return fn(edits[0].hive, edits[0].changed); });
}

}  // namespace compat
