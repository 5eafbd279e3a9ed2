/*
 * Holds the backend-independent parts of the store's SQL interface: value conversions, the
 * connection's statement cache and cursor bookkeeping, the scope-bound transaction, and the Query
 * and Execute helpers. It also holds the default RowWriter, one prepared INSERT run per row, and
 * InsertRow, which gets the new id differently per dialect. Query and Execute go through Cached,
 * so each text is prepared once per connection and run to its end before it is asked for again.
 */
#include "store/Sql.h"

#include <charconv>

namespace store {

std::string ValueText(const Value& v) {
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  // std::to_string prints six decimals: 2.5 gives "2.500000".
  if (auto* d = std::get_if<double>(&v)) return std::to_string(*d);
  if (auto* b = std::get_if<Blob>(&v)) return b->bytes;
  return {};
}

// A real is cut toward zero (2.9 gives 2, -2.9 gives -2); text goes through TextInt; NULL and
// blobs give 0.
std::int64_t ValueInt(const Value& v) {
  if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
  if (auto* d = std::get_if<double>(&v)) {
    // A real beyond 64 bits (or NaN) has no integer; converting it would be undefined.
    if (!(*d > -9.2e18 && *d < 9.2e18)) return 0;
    return static_cast<std::int64_t>(*d);
  }
  if (auto* s = std::get_if<std::string>(&v)) return TextInt(*s);
  return 0;
}

std::int64_t TextInt(std::string_view text) {
  std::int64_t out = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  while (b < e && *b == ' ') ++b;
  // from_chars stops at the first non-digit and leaves out at 0 when it cannot parse: " 42abc"
  // gives 42, "abc" and "+5" give 0, and a number beyond 64 bits gives 0.
  std::from_chars(b, e, out);
  return out;
}

support::Status Statement::BindAll(const std::vector<Value>& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    // The loop stops at the first failed bind; the parameters bound before it stay bound.
    auto st = Bind(static_cast<int>(i + 1), values[i]);
    if (!st) return st;
  }
  return {};
}

support::Result<Statement*> Connection::Cached(std::string_view sql) {
  // Texts are built from table descriptions with every value bound, so they
  // are few; the bound only guards against a caller that pastes values.
  constexpr size_t kMaxKept = 256;
  // The transparent hash finds a string_view key without building a string.
  if (auto it = m_cached.find(sql); it != m_cached.end()) {
    Statement& s = *it->second;
    if (auto st = s.Reset(); !st) return st.error();
    if (auto st = s.ClearBindings(); !st) return st.error();
    return &s;
  }
  auto prepared = Prepare(sql);
  if (!prepared) return prepared.error();
  // At 256 kept texts the whole cache is dropped, so a Statement* from an earlier call must not be
  // used after a later Cached call.
  if (m_cached.size() >= kMaxKept) m_cached.clear();
  // The pointer is taken before the unique_ptr moves into the map; the Statement it points to does
  // not move.
  Statement* s = prepared->get();
  m_cached.emplace(std::string(sql), std::move(*prepared));
  return s;
}

void Connection::BeforeChange() {
  // Detach takes each cursor off the list, whether it succeeds or not.
  while (!m_cursors.empty()) (void)m_cursors.back()->Detach();
}

void Connection::ReleaseStatements() {
  while (!m_cursors.empty()) {
    Cursor* c = m_cursors.back();
    // Release takes the cursor off the list, which ends the loop; the null connection and the
    // stored error make its next Next fail.
    c->Release();
    c->m_connection = nullptr;
    c->m_error = support::MakeError(support::Errc::InvalidArgument, "the database was closed during the read");
  }
  m_cached.clear();
}

Transaction::~Transaction() {
  // The rollback's status is dropped, since a destructor has no way to report it.
  if (m_open) (void)m_connection.Rollback();
}

support::Status Transaction::Begin() {
  auto st = m_connection.Begin();
  // m_open is set only on success, so a failed Begin leaves nothing for the destructor to roll
  // back.
  m_open = st.ok();
  return st;
}

support::Status Transaction::Commit() {
  if (!m_open) return support::MakeError(support::Errc::Internal, "commit without transaction");
  auto st = m_connection.Commit();
  // A failed commit still ends our level: the destructor's rollback undoes it.
  if (st) m_open = false;
  return st;
}

// Every row is read, so the cached statement is finished before the same text can be asked for
// again.
support::Result<std::vector<Row>> Query(Connection& c, std::string_view sql, const std::vector<Value>& args) {
  auto stmt = c.Cached(sql);
  if (!stmt) return stmt.error();
  auto st = (*stmt)->BindAll(args);
  if (!st) return st.error();
  std::vector<Row> rows;
  for (;;) {
    auto step = (*stmt)->Step();
    if (!step) return step.error();
    if (!*step) break;
    Row row;
    int n = (*stmt)->ColumnCount();
    row.reserve(n);
    for (int i = 0; i < n; ++i) row.push_back((*stmt)->Column(i));
    rows.push_back(std::move(row));
  }
  return rows;
}

support::Result<std::int64_t> Execute(Connection& c, std::string_view sql, const std::vector<Value>& args) {
  auto stmt = c.Cached(sql);
  if (!stmt) return stmt.error();
  auto st = (*stmt)->BindAll(args);
  if (!st) return st.error();
  // Any rows are stepped through and dropped, so the statement runs to its end.
  for (;;) {
    auto step = (*stmt)->Step();
    if (!step) return step.error();
    if (!*step) break;
  }
  return c.Changes();
}

}  // namespace store

namespace store {
namespace {

// The portable writer: one prepared INSERT, run once a row.
class InsertWriter final : public RowWriter {
 public:
  InsertWriter(std::unique_ptr<Statement> insert, size_t columns) : m_insert(std::move(insert)), m_columns(columns) {}
  support::Status Add(const std::vector<Value>& row) override {
    // A wrong value count returns at once and is not kept for Finish.
    if (row.size() != m_columns)
      return support::MakeError(support::Errc::InvalidArgument, "copy: " + std::to_string(row.size()) + " values for " +
                                                                    std::to_string(m_columns) + " columns");
    auto st = Store(row);
    // The first failure is kept, so Finish reports it even when the caller ignored Add's status.
    if (!st && !m_failed) m_failed = st.error();
    return st;
  }
  support::Status Finish() override {
    if (m_failed) return *m_failed;
    return {};
  }

 private:
  support::Status Store(const std::vector<Value>& row) {
    if (auto st = m_insert->BindAll(row); !st) return st;
    // Steps until Step returns false, so a RETURNING row cannot stop the insert halfway; an error
    // returns before Reset.
    for (auto step = m_insert->Step(); !step || *step; step = m_insert->Step())
      if (!step) return step.error();
    // Reset makes the insert runnable for the next row, whose BindAll overwrites every parameter.
    return m_insert->Reset();
  }

  std::unique_ptr<Statement> m_insert;
  size_t m_columns;
  std::optional<support::Error> m_failed;
};

}  // namespace

support::Result<std::unique_ptr<RowWriter>> Connection::WriteRows(const std::string& table,
                                                                  const std::vector<std::string>& columns) {
  std::string cols, marks;
  for (size_t i = 0; i < columns.size(); ++i) {
    // For columns {a, b} this builds "INSERT INTO t (a, b) VALUES (?, ?)"; the names are pasted,
    // so they must be plain.
    cols += (i ? ", " : "") + columns[i];
    marks += i ? ", ?" : "?";
  }
  auto insert = Prepare("INSERT INTO " + table + " (" + cols + ") VALUES (" + marks + ")");
  if (!insert) return insert.error();
  return std::unique_ptr<RowWriter>(new InsertWriter(std::move(*insert), columns.size()));
}

support::Result<std::int64_t> InsertRow(Connection& c, std::string_view insertSql, const std::vector<Value>& args) {
  if (c.Dialect() == Dialect::Sqlite) {
    auto changed = Execute(c, insertSql, args);
    if (!changed) return changed.error();
    return c.LastInsertId();
  }
  // A duplicate is no failure on the server, so the transaction needs no
  // savepoint to go on after it.
  auto rows = Query(c, std::string(insertSql) + " ON CONFLICT DO NOTHING RETURNING id", args);
  if (!rows) return rows.error();
  // No returned row means ON CONFLICT skipped the insert: a key the table already holds.
  if (rows->empty())
    return support::MakeError(support::Errc::Conflict, "a row with the same unique key is already stored");
  return ValueInt((*rows)[0][0]);
}

}  // namespace store
