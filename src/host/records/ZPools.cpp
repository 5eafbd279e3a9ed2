/*
 * Key-value parameters grouped by a number, and per-user program permission levels, both read and
 * written through CKtRSet. Each operation clears the record, fills the key fields and then reads,
 * writes or deletes. Stores try an insert first and rewrite when the key already exists.
 */
#include "host/records/ZPools.h"

#include <cstdio>

#include "store/Dialect.h"

const KtTable& CZParPool::Description() {
  static const KtTable table = [] {
    KtTable t;
    t.table = "parpool";
    t.fields = {
      KT_TEXT(CZParPool, Gruppe, 0),
      KT_TEXT(CZParPool, Kuerzel, 0),
      KT_TEXT(CZParPool, Wert, 0)};
    t.keys = {{"Gruppe", "Kuerzel"}, {"Kuerzel"}};
    return t;
  }();
  return table;
}

CZParPool::CZParPool(CKtDatabase& db) : CKtRSet(db, Description()) {}

std::string CZParPool::FormatGruppe(int group) {
  char buf[16];
  // The group is right-aligned in three places: 5 gives "  5", 42 gives " 42" and -5 gives " -5".
  // Groups above 999 come out wider than three characters.
  std::snprintf(buf, sizeof buf, "%3d", group);
  return buf;
}

bool CZParPool::StoreParam(int group, const std::string& key, const std::string& value) {
  ClearAll();
  m_Gruppe = FormatGruppe(group);
  m_Kuerzel = key;
  m_Wert = value;
  int st = Write();
  // When the insert reports a duplicate key, the entry already exists, so the same field values
  // are written over it.
  if (st == kKtDuplicate) st = Rewrite();
  return st == kKtOk;
}

bool CZParPool::RestoreParam(int group, const std::string& key, std::string& value) {
  ClearAll();
  m_Gruppe = FormatGruppe(group);
  m_Kuerzel = key;
  if (GetByK1(kKtExact) != kKtOk) return false;
  value = m_Wert;
  return true;
}

bool CZParPool::DeleteParam(int group, const std::string& key) {
  ClearAll();
  m_Gruppe = FormatGruppe(group);
  m_Kuerzel = key;
  int st = Delete();
  // A missing entry also counts as success, so deleting twice is not an error.
  return st == kKtOk || st == kKtNotFound;
}

int CZParPool::GetByTeilKuerzel(const std::string& part) {
  ClearAll();
  store::Connection* c = Database().Connection();
  // Without a connection there is no dialect to build the condition from, so kKtInvalid is
  // returned.
  if (!c) return kKtInvalid;
  // The condition text depends on the dialect. Its two parameters are the prefix's length in bytes
  // and the prefix itself.
  return Select(store::BytePrefixCondition(c->Dialect(), "m.Kuerzel"), {static_cast<std::int64_t>(part.size()), part}, 2, false);
}

const KtTable& CZProgPool::Description() {
  static const KtTable table = [] {
    KtTable t;
    t.table = "progpool";
    t.fields = {
      KT_LONG(CZProgPool, ProgNr, 0),
      KT_TEXT(CZProgPool, Benutzer, 0),
      KT_LONG(CZProgPool, Stufe, 0)};
    t.keys = {{"ProgNr", "Benutzer"}};
    return t;
  }();
  return table;
}

CZProgPool::CZProgPool(CKtDatabase& db) : CKtRSet(db, Description()) {}

bool CZProgPool::GetPermission(long program, const std::string& user, long level) {
  ClearAll();
  m_ProgNr = program;
  m_Benutzer = user;
  // A failed read gives false whatever the level. Levels compare as numbers, so level 0 is held by
  // any user with an entry.
  return GetByK1(kKtExact) == kKtOk && m_Stufe >= level;
}

bool CZProgPool::SetPermission(long program, const std::string& user, long level) {
  ClearAll();
  m_ProgNr = program;
  m_Benutzer = user;
  m_Stufe = level;
  int st = Write();
  // As in StoreParam, an existing entry for this program and user is overwritten with the new
  // level.
  if (st == kKtDuplicate) st = Rewrite();
  return st == kKtOk;
}
