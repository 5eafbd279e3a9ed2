#include "patientcall/MeditecPlayerList.h"

#include <cstdio>
#include <optional>

#include "host/records/KtDatabase.h"
#include "host/records/ZPools.h"
#include "store/Sql.h"

namespace patientcall {
namespace {

std::string IndexText(int index) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%3d", index);
  return buffer;
}

std::string Restore(CZParPool& pool, const std::string& key) {
  std::string value;
  return pool.RestoreParam(kPlayerGroup, key, value) ? value : std::string();
}

// The keys of every stored entry of the scope (group 5, "mdtc" + scope +
// an index text of 0..999 + n/l/k), whatever the gaps between them.
std::vector<std::string> StoredKeys(const std::string& scope) {
  const std::string prefix = "mdtc" + scope;
  std::vector<std::string> keys;
  CZParPool pool(dbDatabase);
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

}  // namespace

std::string PlayerParamKey(const std::string& scope, int index, char letter) {
  return "mdtc" + scope + IndexText(index) + letter;
}

SMeditecPlayer ReadPlayer(const std::string& scope, int index) {
  SMeditecPlayer player;
  player.index = index;
  if (!dbDatabaseRO.IsOpen()) return player;
  CZParPool pool(dbDatabaseRO);
  player.name = Restore(pool, PlayerParamKey(scope, index, 'n'));
  player.location = Restore(pool, PlayerParamKey(scope, index, 'l'));
  player.key = Restore(pool, PlayerParamKey(scope, index, 'k'));
  return player;
}

std::vector<SMeditecPlayer> ReadPlayerList(const std::string& scope, bool completeOnly) {
  std::vector<SMeditecPlayer> players;
  for (int index = 0; index <= kMaxPlayerIndex; ++index) {
    SMeditecPlayer player = ReadPlayer(scope, index);
    if (player.AllEmpty()) break;
    if (completeOnly && !player.Complete()) continue;
    players.push_back(std::move(player));
  }
  return players;
}

support::Status WritePlayerList(const std::string& scope, const std::vector<SMeditecPlayer>& players) {
  if (!dbDatabase.IsOpen() || dbDatabase.IsReadOnly()) return StoreError("the practice database is not open");
  store::Transaction tx(*dbDatabase.Connection());
  if (auto st = tx.Begin(); !st) return StoreError(st.error().message);
  CZParPool pool(dbDatabase);
  for (const std::string& key : StoredKeys(scope))
    if (!pool.DeleteParam(kPlayerGroup, key)) return StoreError("cannot delete " + key);
  int index = 0;
  for (const SMeditecPlayer& p : players) {
    if (p.AllEmpty()) continue;
    if (index > kMaxPlayerIndex) return StoreError("more than 1000 players");
    if (!pool.StoreParam(kPlayerGroup, PlayerParamKey(scope, index, 'n'), p.name) ||
        !pool.StoreParam(kPlayerGroup, PlayerParamKey(scope, index, 'l'), p.location) ||
        !pool.StoreParam(kPlayerGroup, PlayerParamKey(scope, index, 'k'), p.key))
      return StoreError("cannot store entry " + std::to_string(index));
    ++index;
  }
  return tx.Commit();
}

}  // namespace patientcall
