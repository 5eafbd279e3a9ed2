// CKtRSet: the record-set base of every record class (CZPat, CZAdr, ...).
//
// Use, in order: construct on a handle (dbDatabase or dbDatabaseRO);
// optionally SetForwardOnly / SetOpenType; ClearAll or ClearKey, assign the
// key fields (or SetKey to pick the key); GetByK1..GetByK4(mode) or GetAll;
// then Next through the hits. Write inserts, Rewrite updates, SafeRewrite
// updates only an unchanged row, Delete removes.
//
// Every class describes itself with a KtTable: its table, its fields (name,
// type, member) and up to four keys. SQL is built from that table alone and
// every value is bound, so the same description serves binding, the schema
// check and data export.
//
// A composite class (CZPatAdr, CZPersonalAdr, CZMandantAdr) reads its main
// table joined with the address table (LEFT JOIN: a missing address reads as
// empty fields). Its stores write both rows in one transaction; Delete
// removes only the main row, because an address may be shared.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/records/Betrag.h"
#include "host/records/KtDatabase.h"
#include "store/Sql.h"

class CKtRSet;

// Status codes of every record operation (0 = success).
constexpr int kKtOk = 0;
constexpr int kKtInvalid = 1;     // invalid call: no such key or mode, closed handle
constexpr int kKtIoError = 2;     // the database failed
constexpr int kKtNotFound = 4;    // no record matches / the record to change is gone
constexpr int kKtDuplicate = 5;   // Write: a record with this first key exists
constexpr int kKtNoCurrent = 8;   // Next / SafeRewrite without a record read before
constexpr int kKtEndOfFile = 9;   // Next: no further hit
constexpr int kKtReadOnly = 46;   // a store on the read-only handle
constexpr int kKtConflict = 80;   // SafeRewrite: changed by someone else since read
constexpr int kKtLocked = 85;     // the database stayed locked beyond the busy time-out

// Match modes of GetByK1..GetByK4:
//   0 exact:      every field of the key equals the member's value;
//   1 leading:    the leading key fields up to the first empty one are equal
//                 (all records when the first is empty);
//   2 from:       the first record whose key is greater than or equal to
//                 the members' key (compared field by field as bytes) and
//                 every record after it; browsing from a start, and with
//                 cleared key fields the whole table.
// Hits come in key order (ties in insertion order); Next walks them.
constexpr int kKtExact = 0;
constexpr int kKtLeading = 1;
constexpr int kKtFrom = 2;

enum class KtFieldType { Text, Long, Betrag };

struct KtField {
  const char* name;  // column name: the member's name without "m_"
  KtFieldType type;
  void* (*address)(CKtRSet&);
  int part;  // 0: the class's own table, 1: the joined table
};

struct KtTable {
  std::string table;
  std::vector<KtField> fields;
  std::vector<std::vector<std::string>> keys;  // key 1..4 (field names); key 1 is unique
  // Composite classes: the joined table, its key column, and the field of
  // the own table that holds that key.
  std::string joinTable;
  std::string joinColumn;
  std::string link;

  const KtField* Find(std::string_view name) const;
};

class CKtRSet {
 public:
  CKtRSet(CKtDatabase& db, const KtTable& table) : m_db(&db), m_table(&table) {}
  virtual ~CKtRSet() = default;
  // A copy walks on from the same hit on its own (a forward-only original
  // takes in its remaining hits for that).
  CKtRSet(const CKtRSet& other);
  CKtRSet& operator=(const CKtRSet& other);

  const KtTable& Table() const { return *m_table; }
  CKtDatabase& Database() const { return *m_db; }

  // A forward-only set reads its hits from the database as Next asks for
  // them (memory does not grow with the hits); otherwise every hit is read
  // at once. Both see the hits as they stood at the read, also when the
  // same handle stores meanwhile (then the rest is taken in first, see
  // store::Cursor). Takes effect at the next read. The open type is kept
  // for the host's sake without effect.
  void SetForwardOnly(bool forwardOnly) { m_forwardOnly = forwardOnly; }
  void SetOpenType(int type, bool flag) { m_openType = type; m_openFlag = flag; }

  // Reads only the named fields, the others read as empty: for lists that
  // show a few columns of many records. Stores and Delete are refused
  // (kKtInvalid) while a choice is set, so a record read in part never
  // overwrites a whole one. An empty list reads every field again. Takes
  // effect at the next read; false (nothing changed) for an unknown name.
  bool SetReadFields(const std::vector<std::string>& names);

  // Empties every field and forgets the current result.
  void ClearAll();
  // Empties the fields of the current key (SetKey; key 1 by default).
  void ClearKey();
  // Picks the key for GetAll, Get and ClearKey; descending orders GetAll
  // from the last record. Returns kKtInvalid for a key the class lacks.
  int SetKey(int key, bool descending = false);
  int GetKey() const { return m_key; }

  int GetByK1(int mode = kKtExact) { return GetByKey(1, mode); }
  int GetByK2(int mode = kKtExact) { return GetByKey(2, mode); }
  int GetByK3(int mode = kKtExact) { return GetByKey(3, mode); }
  int GetByK4(int mode = kKtExact) { return GetByKey(4, mode); }
  int Get(int mode = kKtExact) { return GetByKey(m_key, mode); }
  int GetByKey(int key, int mode);
  // Every record, in the order of the current key. kKtNotFound when empty.
  int GetAll();
  // The next hit: kKtEndOfFile after the last, kKtNoCurrent without a read.
  int Next();
  // Number of hits of the last read, exact. A forward-only set that has not
  // reached its end counts them in the database on the first call (same
  // condition, same snapshot as its walk; on PostgreSQL, where a query sees
  // later changes, it takes in the walk's remaining hits instead). -1 when
  // that count fails.
  long AnzHits() const;

  // Inserts the record (user: who stored it). kKtDuplicate when the first
  // key exists: then the caller may Rewrite.
  int Write(const std::string& user = {});
  // Updates the record whose first key equals the members'. kKtNotFound
  // when there is none.
  int Rewrite(const std::string& user = {});
  // Updates the row read or written last, but only when nobody changed it
  // since: kKtConflict (nothing stored) when someone did, kKtNotFound when it
  // was deleted, kKtNoCurrent without a read.
  int SafeRewrite();
  // Deletes the record whose first key equals the members'.
  int Delete();

  // The message of the last failure (UTF-8), for traces.
  const std::string& LastError() const { return m_lastError; }

  // Generic field access (export, import, tests).
  store::Value GetValue(const KtField& field);
  void SetValue(const KtField& field, const store::Value& value);
  std::string GetText(std::string_view fieldName);
  bool SetText(std::string_view fieldName, const std::string& value);

 protected:
  // Reads with a condition of the class's own (column names qualified with
  // "m." for the own and "j." for the joined table), ordered by key (0: the
  // current key and direction). Next walks the hits.
  int Select(const std::string& condition, const std::vector<store::Value>& args, int key = 0, bool descending = false);

 private:
  int Fetch(const std::string& condition, const std::vector<store::Value>& args, int key, bool descending);
  void Load();
  void ForgetResult();
  int Fail(const support::Error& error, int fallback);
  int Writable();
  bool Joined() const { return !m_table->joinTable.empty(); }
  int StoreJoined(bool onlyUnchanged, const std::string& user);
  // Stores the joined row (if the class has one) and commits the transaction
  // (if one was begun); on failure the joined row's ids are as before and the
  // transaction rolls back.
  int CommitWithJoined(std::optional<store::Transaction>& tx, bool onlyUnchanged, const std::string& user);
  // Begins a transaction when `needed`: a composite class stores two rows.
  // A single statement is atomic on its own, and a savepoint per record
  // inside a caller's transaction would cost a copy of every page it touches.
  int BeginIf(bool needed, std::optional<store::Transaction>& tx);
  // Inserts a row (version kNewRowVersion) and returns its id.
  static constexpr std::int64_t kNewRowVersion = 1;
  support::Result<std::int64_t> Insert(const std::string& table, std::vector<std::string> cols, std::vector<store::Value> args);
  // Also settles which fields the read loads (m_loaded).
  std::string SelectSql();
  std::string FromSql() const;
  std::string Column(const KtField& f) const;
  std::vector<const KtField*> KeyFields(int key) const;

  CKtDatabase* m_db;
  const KtTable* m_table;
  bool m_forwardOnly = false;
  int m_openType = 0;
  bool m_openFlag = false;
  int m_key = 1;
  std::vector<const KtField*> m_readFields;  // SetReadFields; empty: all
  std::vector<const KtField*> m_loaded;      // the columns of the current read, in order
  bool m_descending = false;
  bool m_haveResult = false;
  std::unique_ptr<store::Cursor> m_cursor;
  // What AnzHits counts when the cursor does not know it yet.
  std::string m_countSql;
  std::vector<store::Value> m_countArgs;
  mutable std::optional<long> m_hits;
  std::int64_t m_rowId = 0, m_rowVer = 0, m_joinId = 0, m_joinVer = 0;
  std::string m_lastError;
};

// Field-table helpers for the record classes' units.
#define KT_FIELD(R, member, type, part) \
  KtField { #member, type, [](CKtRSet& r) -> void* { return &static_cast<R&>(r).m_##member; }, part }
#define KT_TEXT(R, member, part) KT_FIELD(R, member, KtFieldType::Text, part)
#define KT_LONG(R, member, part) KT_FIELD(R, member, KtFieldType::Long, part)
#define KT_BETRAG(R, member, part) KT_FIELD(R, member, KtFieldType::Betrag, part)
