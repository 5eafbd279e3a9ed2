/*
 * Maps the record classes onto SQL through their KtTable description. A read builds a SELECT over
 * the own table (LEFT JOINed with the address table for composite classes), binds every value, and
 * opens a store::Cursor; Load copies each row into the members through the fields' address
 * functions. Writes go the other way: Write inserts, Rewrite updates by the first key, SafeRewrite
 * updates by row id and version, and Delete removes by the first key. m_rowId, m_rowVer, m_joinId
 * and m_joinVer hold the identity of the row last read or stored, which SafeRewrite and
 * StoreJoined rely on, and Next works only after a Fetch.
 */
#include "host/records/KtRSet.h"

#include <algorithm>

#include "store/Dialect.h"

// Linear search by exact name that returns the first match, or nullptr for a name the table lacks.
const KtField* KtTable::Find(std::string_view name) const {
  for (const auto& f : fields)
    if (name == f.name) return &f;
  return nullptr;
}

namespace {

using store::Value;

// Each field's address function yields the member inside the derived record, so these casts depend
// on the field's type tag matching the member's real type.
std::string& TextAt(CKtRSet& r, const KtField& f) { return *static_cast<std::string*>(f.address(r)); }
long& LongAt(CKtRSet& r, const KtField& f) { return *static_cast<long*>(f.address(r)); }
CDBetrag& BetragAt(CKtRSet& r, const KtField& f) { return *static_cast<CDBetrag*>(f.address(r)); }

// Integer 0 counts as empty, and so does text that is empty or only blanks ("  "); kKtLeading
// stops at such a key field, and StoreJoined treats such a link as naming no address.
bool IsEmptyValue(const Value& v) {
  if (auto* i = std::get_if<std::int64_t>(&v)) return *i == 0;
  return store::ValueText(v).find_first_not_of(' ') == std::string::npos;
}

// Puts the separator only between parts: {"a", "b"} with ", " gives "a, b", and an empty list
// gives "".
std::string Join(const std::vector<std::string>& parts, const char* sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

}  // namespace

// Long members are widened to int64 and amounts go through CDBetrag::ToDb; the final return is
// reached only for a type value outside the enum.
store::Value CKtRSet::GetValue(const KtField& f) {
  switch (f.type) {
    case KtFieldType::Text: return TextAt(*this, f);
    case KtFieldType::Long: return static_cast<std::int64_t>(LongAt(*this, f));
    case KtFieldType::Betrag: return BetragAt(*this, f).ToDb();
  }
  return {};
}

void CKtRSet::SetValue(const KtField& f, const store::Value& v) {
  switch (f.type) {
    case KtFieldType::Text: TextAt(*this, f) = store::ValueText(v); break;
    case KtFieldType::Long: LongAt(*this, f) = static_cast<long>(store::ValueInt(v)); break;
    case KtFieldType::Betrag:
      // A text that FromDb rejects leaves a default CDBetrag instead of the amount held before.
      if (!BetragAt(*this, f).FromDb(store::ValueText(v))) BetragAt(*this, f) = CDBetrag();
      break;
  }
}

// An unknown name reads as "", the same as an empty field; SetText reports it as false.
std::string CKtRSet::GetText(std::string_view name) {
  const KtField* f = m_table->Find(name);
  return f ? store::ValueText(GetValue(*f)) : std::string();
}

bool CKtRSet::SetText(std::string_view name, const std::string& value) {
  const KtField* f = m_table->Find(name);
  if (!f) return false;
  SetValue(*f, value);
  return true;
}

// The copy shares the handle and the table description (raw pointers) but gets its own cursor
// through Copy, so the two walk independently.
CKtRSet::CKtRSet(const CKtRSet& other) { *this = other; }

CKtRSet& CKtRSet::operator=(const CKtRSet& other) {
  if (this == &other) return *this;
  m_db = other.m_db;
  m_table = other.m_table;
  m_forwardOnly = other.m_forwardOnly;
  m_openType = other.m_openType;
  m_openFlag = other.m_openFlag;
  m_key = other.m_key;
  m_readFields = other.m_readFields;
  m_loaded = other.m_loaded;
  m_descending = other.m_descending;
  m_haveResult = other.m_haveResult;
  m_cursor = other.m_cursor ? other.m_cursor->Copy() : nullptr;
  m_countSql = other.m_countSql;
  m_countArgs = other.m_countArgs;
  m_hits = other.m_hits;
  m_rowId = other.m_rowId;
  m_rowVer = other.m_rowVer;
  m_joinId = other.m_joinId;
  m_joinVer = other.m_joinVer;
  m_lastError = other.m_lastError;
  return *this;
}

// With m_haveResult false Next answers kKtNoCurrent, and with m_rowId 0 SafeRewrite does the same.
void CKtRSet::ClearAll() {
  for (const auto& f : m_table->fields) SetValue(f, Value{});
  ForgetResult();
  m_haveResult = false;
  m_rowId = m_rowVer = m_joinId = m_joinVer = 0;
}

// Leaves m_haveResult alone; Fetch sets it itself, and ClearAll clears it.
void CKtRSet::ForgetResult() {
  m_cursor.reset();
  m_countSql.clear();
  m_countArgs.clear();
  m_hits.reset();
}

// Only the fields of m_key are emptied; an invalid key empties nothing.
void CKtRSet::ClearKey() {
  for (const KtField* f : KeyFields(m_key)) SetValue(*f, Value{});
}

// Keys count from 1; with three keys, SetKey(4) returns kKtInvalid and keeps both m_key and
// m_descending.
int CKtRSet::SetKey(int key, bool descending) {
  if (key < 1 || key > static_cast<int>(m_table->keys.size())) return kKtInvalid;
  m_key = key;
  m_descending = descending;
  return kKtOk;
}

// Names missing from the field list are skipped without notice; an invalid key gives an empty
// list, which GetByKey reports as kKtInvalid.
std::vector<const KtField*> CKtRSet::KeyFields(int key) const {
  std::vector<const KtField*> out;
  if (key < 1 || key > static_cast<int>(m_table->keys.size())) return out;
  for (const auto& name : m_table->keys[static_cast<size_t>(key - 1)])
    if (const KtField* f = m_table->Find(name)) out.push_back(f);
  return out;
}

// Part 0 reads from alias "m"; every other part reads from the joined alias "j".
std::string CKtRSet::Column(const KtField& f) const { return std::string(f.part == 0 ? "m." : "j.") + f.name; }

// All or nothing: one unknown name keeps the earlier choice; an empty list clears it.
bool CKtRSet::SetReadFields(const std::vector<std::string>& names) {
  std::vector<const KtField*> chosen;
  for (const auto& name : names) {
    const KtField* f = m_table->Find(name);
    if (!f) return false;
    chosen.push_back(f);
  }
  m_readFields = std::move(chosen);
  return true;
}

// m_loaded follows table order, not the order of the chosen names: with fields a, b, c and the
// choice {c, a}, a plain class gives "SELECT m.id, m.rowver, NULL, NULL, m.a, m.c FROM T m". The
// four id columns always come first, which Load counts on.
std::string CKtRSet::SelectSql() {
  m_loaded.clear();
  for (const auto& f : m_table->fields)
    if (m_readFields.empty() || std::find(m_readFields.begin(), m_readFields.end(), &f) != m_readFields.end()) m_loaded.push_back(&f);
    else SetValue(f, Value{});  // not read: empty for the whole walk
  std::string sql = Joined() ? "SELECT m.id, m.rowver, j.id, j.rowver" : "SELECT m.id, m.rowver, NULL, NULL";
  for (const KtField* f : m_loaded) sql += ", " + Column(*f);
  return sql + FromSql();
}

// Shared by the SELECT and the count query, so both cover the same rows; the LEFT JOIN keeps main
// rows that have no joined row.
std::string CKtRSet::FromSql() const {
  std::string sql = " FROM " + m_table->table + " m";
  if (Joined()) sql += " LEFT JOIN " + m_table->joinTable + " j ON j." + m_table->joinColumn + " = m." + m_table->link;
  return sql;
}

// Every caller here passes kKtIoError, so a Conflict always becomes kKtDuplicate.
int CKtRSet::Fail(const support::Error& error, int fallback) {
  m_lastError = error.message;
  switch (error.code) {
    case support::Errc::Busy: return kKtLocked;
    case support::Errc::AccessDenied: return kKtReadOnly;
    case support::Errc::InvalidArgument: return kKtInvalid;
    case support::Errc::Conflict: return fallback == kKtIoError ? kKtDuplicate : fallback;
    default: return kKtIoError;
  }
}

// m_haveResult is set before any failure, so after a failed read Next finds no cursor and answers
// kKtEndOfFile, not kKtNoCurrent.
int CKtRSet::Fetch(const std::string& condition, const std::vector<Value>& args, int key, bool descending) {
  ForgetResult();
  m_haveResult = true;
  store::Connection* c = m_db->Connection();
  if (!c) {
    m_lastError = "database not open";
    return kKtInvalid;
  }
  std::string where = condition.empty() ? std::string() : " WHERE " + condition;
  std::vector<std::string> order;
  for (const KtField* f : KeyFields(key)) order.push_back(Column(*f) + (descending ? " DESC" : ""));
  // The row id breaks ties between equal keys: key {name} descending gives "ORDER BY m.name DESC,
  // m.id DESC".
  order.push_back(descending ? "m.id DESC" : "m.id");
  auto cursor = store::Cursor::Open(*c, SelectSql() + where + " ORDER BY " + Join(order, ", "), args);
  if (!cursor) return Fail(cursor.error(), kKtIoError);
  m_cursor = std::move(*cursor);
  // Same FROM, WHERE and arguments as the walk, without ORDER BY, for AnzHits.
  m_countSql = "SELECT COUNT(*)" + FromSql() + where;
  m_countArgs = args;
  if (!m_forwardOnly) {
    // A set that is not forward-only takes in all of its hits here, so the cursor then knows its
    // count.
    if (auto st = m_cursor->Detach(); !st) return Fail(st.error(), kKtIoError);
  }
  auto first = m_cursor->Next();
  if (!first) return Fail(first.error(), kKtIoError);
  if (!*first) return kKtNotFound;
  Load();
  return kKtOk;
}

// The field at m_loaded[i] sits in column i + 4, after the four id columns, so m_loaded must come
// from the SelectSql of this very cursor.
void CKtRSet::Load() {
  const store::Cursor& row = *m_cursor;
  m_rowId = row.Int(0);
  m_rowVer = row.Int(1);
  m_joinId = row.Int(2);
  m_joinVer = row.Int(3);
  for (size_t i = 0; i < m_loaded.size(); ++i) {
    const KtField& f = *m_loaded[i];
    std::string_view text = row.Text(static_cast<int>(i + 4));
    switch (f.type) {
      case KtFieldType::Text: TextAt(*this, f).assign(text); break;  // keeps the member's buffer
      case KtFieldType::Long: LongAt(*this, f) = static_cast<long>(store::TextInt(text)); break;
      case KtFieldType::Betrag:
        if (!BetragAt(*this, f).FromDb(std::string(text))) BetragAt(*this, f) = CDBetrag();
        break;
    }
  }
}

// Tries, in order, the cursor's own count, the cached m_hits, then the dialect-dependent path.
// Detach changes the cursor despite const because only the pointer is const. The count query's
// result stays cached until ForgetResult.
long CKtRSet::AnzHits() const {
  if (!m_cursor) return 0;
  if (auto known = m_cursor->KnownCount()) return static_cast<long>(*known);
  if (m_hits) return *m_hits;
  store::Connection* c = m_db->Connection();
  if (!c) return -1;
  if (!store::ReadsShareASnapshot(c->Dialect())) {
    // A count query would see later changes: the walk's own rows are the count.
    if (!m_cursor->Detach()) return -1;
    return static_cast<long>(m_cursor->KnownCount().value_or(-1));
  }
  auto rows = store::Query(*c, m_countSql, m_countArgs);
  if (!rows || rows->empty()) return -1;
  m_hits = static_cast<long>(store::ValueInt((*rows)[0][0]));
  return *m_hits;
}

// Ordering is always ascending by this key, whatever SetKey chose. If kKtLeading collects no
// terms, the condition is empty and every record matches: key {name, first} with name "Meier" and
// first "" binds only "m.name = ?".
int CKtRSet::GetByKey(int key, int mode) {
  auto fields = KeyFields(key);
  if (fields.empty()) return kKtInvalid;
  std::vector<std::string> terms;
  std::vector<Value> args;
  switch (mode) {
    case kKtExact:
      for (const KtField* f : fields) {
        terms.push_back(Column(*f) + " = ?");
        args.push_back(GetValue(*f));
      }
      break;
    case kKtLeading:
      for (const KtField* f : fields) {
        Value v = GetValue(*f);
        // The break ends only the field loop; the terms collected so far are kept.
        if (IsEmptyValue(v)) break;
        terms.push_back(Column(*f) + " = ?");
        args.push_back(std::move(v));
      }
      break;
    case kKtFrom: {
      std::vector<std::string> cols, marks;
      for (const KtField* f : fields) {
        cols.push_back(Column(*f));
        marks.push_back("?");
        args.push_back(GetValue(*f));
      }
      // A row-value comparison, ordered field by field: ("B", "A") >= ("A", "Z") holds.
      terms.push_back("(" + Join(cols, ", ") + ") >= (" + Join(marks, ", ") + ")");
      break;
    }
    default: return kKtInvalid;
  }
  return Fetch(Join(terms, " AND "), args, key, false);
}

int CKtRSet::GetAll() { return Fetch({}, {}, m_key, m_descending); }

// With key 0 the current key and direction apply, and the descending argument is ignored.
int CKtRSet::Select(const std::string& condition, const std::vector<Value>& args, int key, bool descending) {
  if (key == 0) return Fetch(condition, args, m_key, m_descending);
  return Fetch(condition, args, key, descending);
}

int CKtRSet::Next() {
  if (!m_haveResult) return kKtNoCurrent;
  if (!m_cursor) return kKtEndOfFile;
  auto next = m_cursor->Next();
  if (!next) return Fail(next.error(), kKtIoError);
  if (!*next) return kKtEndOfFile;
  Load();
  return kKtOk;
}

// A closed handle is checked before read-only, so it gives kKtInvalid; a partial read
// (SetReadFields) is refused so that it never overwrites a whole row.
int CKtRSet::Writable() {
  if (!m_db->Connection()) {
    m_lastError = "database not open";
    return kKtInvalid;
  }
  if (m_db->IsReadOnly() || m_db->Connection()->ReadOnly()) {
    m_lastError = "read-only database handle";
    return kKtReadOnly;
  }
  if (!m_readFields.empty()) {
    m_lastError = "only some fields are read (SetReadFields): not stored";
    return kKtInvalid;
  }
  return kKtOk;
}

// Needs an open connection (callers pass Writable first). Puts rowver first: cols {changed_by, a}
// give "INSERT INTO T (rowver, changed_by, a) VALUES (?, ?, ?)".
support::Result<std::int64_t> CKtRSet::Insert(const std::string& table, std::vector<std::string> cols, std::vector<Value> args) {
  store::Connection& c = *m_db->Connection();
  cols.insert(cols.begin(), "rowver");
  args.insert(args.begin(), Value(kNewRowVersion));
  std::vector<std::string> marks(cols.size(), "?");
  return store::InsertRow(c, "INSERT INTO " + table + " (" + Join(cols, ", ") + ") VALUES (" + Join(marks, ", ") + ")", args);
}

// Only part-0 fields go into the main row; the transaction exists only for composite classes.
// m_rowId and m_rowVer change only after the commit succeeds.
int CKtRSet::Write(const std::string& user) {
  if (int st = Writable()) return st;
  std::optional<store::Transaction> tx;
  if (int st = BeginIf(Joined(), tx)) return st;
  std::vector<std::string> cols{"changed_by"};
  std::vector<Value> args{user};
  for (const auto& f : m_table->fields) {
    if (f.part != 0) continue;
    cols.push_back(f.name);
    args.push_back(GetValue(f));
  }
  auto id = Insert(m_table->table, cols, args);
  if (!id) return Fail(id.error(), kKtIoError);
  // The joined row goes the way Rewrite stores it: an address that already
  // exists is updated, none is stored when the record names none.
  if (int st = CommitWithJoined(tx, false, user)) return st;
  m_rowId = *id;
  m_rowVer = kNewRowVersion;
  return kKtOk;
}

// Updates (or, when missing, inserts) the joined row of a composite class
// inside the caller's transaction; sets m_joinId/m_joinVer on success.
// The user is recorded as Write and Rewrite record it on their own row;
// SafeRewrite (onlyUnchanged) leaves it, as on its own row.
int CKtRSet::StoreJoined(bool onlyUnchanged, const std::string& user) {
  // The table's link must name one of its fields, since the Find result is dereferenced as is.
  store::Connection& c = *m_db->Connection();
  Value link = GetValue(*m_table->Find(m_table->link));
  if (IsEmptyValue(link)) {
    m_joinId = m_joinVer = 0;
    return kKtOk;  // no address named: nothing to store
  }
  std::vector<std::string> sets{"rowver = rowver + 1"};
  std::vector<Value> args;
  if (!onlyUnchanged) {
    sets.push_back("changed_by = ?");
    args.push_back(user);
  }
  for (const auto& f : m_table->fields) {
    if (f.part != 1) continue;
    sets.push_back(std::string(f.name) + " = ?");
    args.push_back(GetValue(f));
  }
  std::string sql = "UPDATE " + m_table->joinTable + " SET " + Join(sets, ", ");
  // SafeRewrite with a joined row read (for example id 7, version 3) matches that exact version;
  // otherwise the row is found by its link value.
  if (onlyUnchanged && m_joinId != 0) {
    sql += " WHERE id = ? AND rowver = ?";
    args.push_back(m_joinId);
    args.push_back(m_joinVer);
  } else {
    sql += " WHERE " + m_table->joinColumn + " = ?";
    args.push_back(link);
  }
  auto rows = store::Query(c, sql + " RETURNING id, rowver", args);
  if (!rows) return Fail(rows.error(), kKtIoError);
  if (!rows->empty()) {
    m_joinId = store::ValueInt((*rows)[0][0]);
    m_joinVer = store::ValueInt((*rows)[0][1]);
    return kKtOk;
  }
  // A version match that fails means another writer changed the joined row; otherwise no joined
  // row exists yet and one is inserted.
  if (onlyUnchanged && m_joinId != 0) {
    m_lastError = "the address was changed by someone else";
    return kKtConflict;
  }
  std::vector<std::string> cols{"changed_by", m_table->joinColumn};
  std::vector<Value> ins{user, link};
  for (const auto& f : m_table->fields) {
    if (f.part != 1) continue;
    cols.push_back(f.name);
    ins.push_back(GetValue(f));
  }
  auto id = Insert(m_table->joinTable, cols, ins);
  if (!id) return Fail(id.error(), kKtIoError);
  m_joinId = *id;
  m_joinVer = kNewRowVersion;
  return kKtOk;
}

// The WHERE uses bare column names because the UPDATE has no alias. The new version is read back
// afterwards, since it is only known as rowver + 1.
int CKtRSet::Rewrite(const std::string& user) {
  if (int st = Writable()) return st;
  store::Connection& c = *m_db->Connection();
  std::vector<std::string> sets{"rowver = rowver + 1", "changed_by = ?"};
  std::vector<Value> args{user};
  for (const auto& f : m_table->fields) {
    if (f.part != 0) continue;
    sets.push_back(std::string(f.name) + " = ?");
    args.push_back(GetValue(f));
  }
  std::vector<std::string> where;
  std::vector<Value> key;
  for (const KtField* f : KeyFields(1)) {
    where.push_back(std::string(f->name) + " = ?");
    key.push_back(GetValue(*f));
  }
  // The SET placeholders come before the WHERE ones in the SQL, so the key values go last.
  args.insert(args.end(), key.begin(), key.end());
  // The update and the read of the row's new version must have no other
  // writer between them: a transaction of their own unless the caller's
  // (which holds the write lock) is open.
  std::optional<store::Transaction> tx;
  if (int st = BeginIf(Joined() || c.TransactionDepth() == 0, tx)) return st;
  auto changed = store::Execute(c, "UPDATE " + m_table->table + " SET " + Join(sets, ", ") + " WHERE " + Join(where, " AND "), args);
  if (!changed) return Fail(changed.error(), kKtIoError);
  if (*changed == 0) {
    m_lastError = "no record with this key";
    return kKtNotFound;
  }
  auto rows = store::Query(c, "SELECT id, rowver FROM " + m_table->table + " WHERE " + Join(where, " AND "), key);
  if (!rows) return Fail(rows.error(), kKtIoError);
  if (rows->empty()) return Fail(support::MakeError(support::Errc::Internal, "the record vanished while stored"), kKtIoError);
  if (int st = CommitWithJoined(tx, false, user)) return st;
  m_rowId = store::ValueInt((*rows)[0][0]);
  m_rowVer = store::ValueInt((*rows)[0][1]);
  return kKtOk;
}

// tx stays empty when not needed, and CommitWithJoined then returns kKtOk at once.
int CKtRSet::BeginIf(bool needed, std::optional<store::Transaction>& tx) {
  if (!needed) return kKtOk;
  tx.emplace(*m_db->Connection());
  if (auto st = tx->Begin(); !st) return Fail(st.error(), kKtIoError);
  return kKtOk;
}

int CKtRSet::CommitWithJoined(std::optional<store::Transaction>& tx, bool onlyUnchanged, const std::string& user) {
  if (!tx) return kKtOk;
  // The joined row's ids change only when everything is stored.
  const std::int64_t saveJoinId = m_joinId, saveJoinVer = m_joinVer;
  int st = Joined() ? StoreJoined(onlyUnchanged, user) : kKtOk;
  if (st == kKtOk) {
    if (auto committed = tx->Commit(); !committed) st = Fail(committed.error(), kKtIoError);
  }
  if (st != kKtOk) {
    m_joinId = saveJoinId;
    m_joinVer = saveJoinVer;
  }
  return st;
}

// changed_by is left as it was here. Example: read at version 4 and a successful update gives 5;
// if another writer made it 5 first, no row matches, the probe finds the row, and the result is
// kKtConflict.
int CKtRSet::SafeRewrite() {
  if (int st = Writable()) return st;
  if (m_rowId == 0) {
    m_lastError = "no record read";
    return kKtNoCurrent;
  }
  store::Connection& c = *m_db->Connection();
  std::vector<std::string> sets{"rowver = rowver + 1"};
  std::vector<Value> args;
  for (const auto& f : m_table->fields) {
    if (f.part != 0) continue;
    sets.push_back(std::string(f.name) + " = ?");
    args.push_back(GetValue(f));
  }
  args.push_back(m_rowId);
  args.push_back(m_rowVer);
  std::optional<store::Transaction> tx;
  if (int st = BeginIf(Joined(), tx)) return st;
  auto changed = store::Execute(c, "UPDATE " + m_table->table + " SET " + Join(sets, ", ") + " WHERE id = ? AND rowver = ?", args);
  if (!changed) return Fail(changed.error(), kKtIoError);
  if (*changed == 0) {
    // This probe tells a deleted row (kKtNotFound) from one changed since the read (kKtConflict).
    auto still = store::Query(c, "SELECT 1 FROM " + m_table->table + " WHERE id = ?", {m_rowId});
    if (!still) return Fail(still.error(), kKtIoError);
    m_lastError = still->empty() ? "the record was deleted" : "the record was changed by someone else";
    return still->empty() ? kKtNotFound : kKtConflict;
  }
  if (int st = CommitWithJoined(tx, true, {})) return st;
  ++m_rowVer;  // the update raised exactly the version read
  return kKtOk;
}

// Matches by the members' first key, not by m_rowId, and touches only the main table. Zeroing the
// row ids makes a later SafeRewrite answer kKtNoCurrent; the joined ids are kept.
int CKtRSet::Delete() {
  if (int st = Writable()) return st;
  std::vector<std::string> where;
  std::vector<Value> args;
  for (const KtField* f : KeyFields(1)) {
    where.push_back(std::string(f->name) + " = ?");
    args.push_back(GetValue(*f));
  }
  auto changed = store::Execute(*m_db->Connection(), "DELETE FROM " + m_table->table + " WHERE " + Join(where, " AND "), args);
  if (!changed) return Fail(changed.error(), kKtIoError);
  if (*changed == 0) {
    m_lastError = "no record with this key";
    return kKtNotFound;
  }
  m_rowId = m_rowVer = 0;
  return kKtOk;
}
