/*
 * Reads and rewrites a scope's player list in the parameter pool. Reading goes through Restore,
 * one text per letter, and ReadListFrom walks the indexes from 0 until an entry whose three texts
 * are all empty. The public readers use the read-only database and turn a read error into an empty
 * result. Every write goes through UpdatePlayerList: it opens a transaction, reads the list inside
 * it, lets a change callback edit it, deletes every key StoredKeys finds, stores the edited list
 * renumbered from 0 and commits. WritePlayerList, SetPlayer and DeletePlayer are such callbacks.
 */
#include "patientcall/MeditecPlayerList.h"

#include <cstdio>
#include <optional>

#include "host/records/KtDatabase.h"
#include "host/records/ZPools.h"
#include "store/Sql.h"

namespace patientcall {
namespace {

// "%3d" pads to three characters with spaces, so 7 gives "  7" and 42 gives " 42". Every index
// from 0 to 999 therefore yields a key of the same length, which StoredKeys relies on.
std::string IndexText(int index) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%3d", index);
  return buffer;
}

// One text of an entry, empty when none is stored; a failed read is an
// error, so that a change never stores a list it could not read whole.
support::Result<std::string> Restore(CZParPool& pool, const std::string& key) {
  // The same pool is reused for each letter, so its fields are cleared before the search fields
  // are set.
  pool.ClearAll();
  pool.m_Gruppe = CZParPool::FormatGruppe(kPlayerGroup);
  pool.m_Kuerzel = key;
  const int st = pool.GetByK1(kKtExact);
  if (st == kKtOk) return pool.m_Wert;
  // Not found is an empty text, not an error; any other status fails the whole read.
  if (st == kKtNotFound) return std::string();
  return support::MakeError(support::Errc::Io, "cannot read " + key + ": " + pool.LastError());
}

// The keys of every stored entry of the scope (group 5, "mdtc" + scope +
// an index text of 0..999 + n/l/k), whatever the gaps between them.
std::vector<std::string> StoredKeys(const std::string& scope) {
  const std::string prefix = "mdtc" + scope;
  std::vector<std::string> keys;
  CZParPool pool(dbDatabase);
  // The loop ends at the first status other than kKtOk. A key is kept only if it has exactly
  // prefix + 4 characters and its first three match some index text. With scope "Praxis",
  // "mdtcPraxis  7n" passes. A key that only starts with the same prefix, such as one of a longer
  // scope name, does not.
  for (int st = pool.GetByTeilKuerzel(prefix); st == kKtOk; st = pool.Next()) {
    if (pool.m_Gruppe != CZParPool::FormatGruppe(kPlayerGroup) || pool.m_Kuerzel.size() != prefix.size() + 4) continue;
    const std::string rest = pool.m_Kuerzel.substr(prefix.size());
    for (int index = 0; index <= kMaxPlayerIndex; ++index) {
      if (rest.compare(0, 3, IndexText(index)) == 0 && std::string("nlk").find(rest[3]) != std::string::npos) {
        keys.push_back(pool.m_Kuerzel);
        break;
      }
    }
  }
  return keys;
}

support::Error StoreError(const std::string& what) {
  return support::MakeError(support::Errc::Io, "the player list could not be stored: " + what);
}

support::Result<SMeditecPlayer> ReadPlayerFrom(CKtDatabase& db, const std::string& scope, int index) {
  SMeditecPlayer player;
  player.index = index;
  // A closed database yields an entry with empty texts, which ends ReadListFrom's walk.
  if (!db.IsOpen()) return player;
  CZParPool pool(db);
  // Each pair points at the field it fills, so one loop reads n, l and k in turn.
  for (auto [letter, text] : {std::pair{'n', &player.name}, {'l', &player.location}, {'k', &player.key}}) {
    auto value = Restore(pool, PlayerParamKey(scope, index, letter));
    if (!value) return value.error();
    *text = std::move(*value);
  }
  return player;
}

support::Result<std::vector<SMeditecPlayer>> ReadListFrom(CKtDatabase& db, const std::string& scope, bool completeOnly) {
  std::vector<SMeditecPlayer> players;
  for (int index = 0; index <= kMaxPlayerIndex; ++index) {
    auto player = ReadPlayerFrom(db, scope, index);
    if (!player) return player.error();
    // The first all-empty index ends the list, so entries behind a gap are not read. An incomplete
    // entry under completeOnly is only skipped, so the returned indexes can have gaps.
    if (player->AllEmpty()) break;
    if (completeOnly && !player->Complete()) continue;
    players.push_back(std::move(*player));
  }
  return players;
}

}  // namespace

std::string PlayerParamKey(const std::string& scope, int index, char letter) {
  return "mdtc" + scope + IndexText(index) + letter;
}

SMeditecPlayer ReadPlayer(const std::string& scope, int index) {
  auto player = ReadPlayerFrom(dbDatabaseRO, scope, index);
  // On a read error the entry still carries its index, with empty texts.
  if (player) return *player;
  SMeditecPlayer none;
  none.index = index;
  return none;
}

std::vector<SMeditecPlayer> ReadPlayerList(const std::string& scope, bool completeOnly) {
  // Any read error gives an empty list.
  return ReadListFrom(dbDatabaseRO, scope, completeOnly).value_or({});
}

support::Status WritePlayerList(const std::string& scope, const std::vector<SMeditecPlayer>& players) {
  return UpdatePlayerList(scope, [&](std::vector<SMeditecPlayer>& list) {
    list = players;
    return support::Status();
  });
}

support::Status UpdatePlayerList(const std::string& scope, const PlayerListChange& change) {
  // Writing needs the writable database; the read-only handle used by the readers is not enough.
  if (!dbDatabase.IsOpen() || dbDatabase.IsReadOnly()) return StoreError("the practice database is not open");
  store::Transaction tx(*dbDatabase.Connection());
  if (auto st = tx.Begin(); !st) return StoreError(st.error().message);
  // All entries are read, incomplete ones included, so a change never drops them unseen.
  auto players = ReadListFrom(dbDatabase, scope, false);
  if (!players) return StoreError(players.error().message);
  // The callback's own error is returned unchanged and before Commit, so nothing of the change is
  // committed.
  if (auto st = change(*players); !st) return st;
  CZParPool pool(dbDatabase);
  // Deleting every found key, also behind a gap, keeps stale entries from reappearing under later
  // indexes.
  for (const std::string& key : StoredKeys(scope))
    if (!pool.DeleteParam(kPlayerGroup, key)) return StoreError("cannot delete " + key);
  // Positions are renumbered by stored entries only, and each player's index field is ignored. The
  // list [A, empty, B] is stored as A at 0 and B at 1.
  int index = 0;
  for (const SMeditecPlayer& p : *players) {
    if (p.AllEmpty()) continue;
    // A 1001st non-empty entry fails the whole transaction.
    if (index > kMaxPlayerIndex) return StoreError("more than 1000 players");
    if (!pool.StoreParam(kPlayerGroup, PlayerParamKey(scope, index, 'n'), p.name) ||
        !pool.StoreParam(kPlayerGroup, PlayerParamKey(scope, index, 'l'), p.location) ||
        !pool.StoreParam(kPlayerGroup, PlayerParamKey(scope, index, 'k'), p.key))
      return StoreError("cannot store entry " + std::to_string(index));
    ++index;
  }
  if (auto st = tx.Commit(); !st) return StoreError(st.error().message);
  return {};
}

support::Status SetPlayer(const std::string& scope, int index, const SMeditecPlayer& player) {
  return UpdatePlayerList(scope, [&](std::vector<SMeditecPlayer>& players) -> support::Status {
    const int size = static_cast<int>(players.size());
    // For a list of 3, index 3 appends, 0 to 2 replace, and 4 or -1 are refused.
    if (index < 0 || index > size)
      return support::MakeError(support::Errc::InvalidArgument, "index " + std::to_string(index) +
                                                                    " would leave a gap (the list has " +
                                                                    std::to_string(size) + " entries)");
    if (index == size) players.push_back(player);
    else players[static_cast<size_t>(index)] = player;
    return {};
  });
}

support::Status DeletePlayer(const std::string& scope, int index) {
  return UpdatePlayerList(scope, [&](std::vector<SMeditecPlayer>& players) -> support::Status {
    if (index < 0 || index >= static_cast<int>(players.size()))
      return support::MakeError(support::Errc::NotFound, "no player " + std::to_string(index));
    // The entries behind move up; the store renumbers them from 0.
    players.erase(players.begin() + index);
    return {};
  });
}

}  // namespace patientcall
