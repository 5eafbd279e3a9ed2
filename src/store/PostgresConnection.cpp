// The PostgreSQL backend of store::Connection (libpq).
//
// A statement is prepared on the server under a name of its own and runs in
// single-row mode, so a long read keeps one row in memory. One connection
// runs one statement at a time: before another starts, the running one takes
// in its remaining rows (the rows its snapshot saw at its start), which is
// what SQLite's interleaved statements give. A write inside a transaction
// runs under a savepoint of its own: a refused write (a duplicate key)
// leaves the transaction usable, as in SQLite; in an all-or-nothing
// transaction (a bulk load) writes and inner levels go without one. No wait for the server is
// without limit: every result comes through PgSession::NextResult.
#include <postgresql/libpq-fe.h>

#include <cctype>
#include <charconv>
#include <cstring>
#include <deque>

#include "store/Dialect.h"
#include "store/PostgresModule.h"
#include "store/PostgresSession.h"
#include "support/Number.h"

namespace store {
namespace {

using support::Errc;

// Any number: names the practice's write lock among advisory locks.
constexpr std::int64_t kWriteLockKey = 0x6d6f78667265;  // "moxfre"

bool FirstWordReads(std::string_view sql) {
  size_t b = sql.find_first_not_of(" \t\r\n(");
  std::string word;
  for (size_t i = b; i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])); ++i)
    word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i])));
  return word == "SELECT" || word == "WITH" || word == "VALUES" || word == "SHOW";
}

class PgStatement final : public Statement {
 public:
  PgStatement(std::shared_ptr<PgSession> session, std::string name, std::string sql, int params)
      : m_session(std::move(session)), m_name(std::move(name)), m_sql(std::move(sql)),
        m_writes(!FirstWordReads(m_sql)), m_values(static_cast<size_t>(params)),
        m_null(static_cast<size_t>(params), true), m_binary(static_cast<size_t>(params), 0),
        m_generation(m_session->generation) {}

  ~PgStatement() override {
    Discard();
    // The server forgets the statement with its session; a live one is told.
    PgSession& s = *m_session;
    if (m_generation != s.generation || !s.Usable()) return;
    if (s.active && s.drainActive) s.drainActive();
    (void)s.Simple("DEALLOCATE " + m_name, "deallocate");
  }

  support::Status Bind(int index, const Value& value) override {
    if (index < 1 || index > static_cast<int>(m_values.size()))
      return support::MakeError(Errc::InvalidArgument, "bind: no parameter " + std::to_string(index));
    size_t i = static_cast<size_t>(index - 1);
    m_null[i] = std::holds_alternative<std::monostate>(value);
    m_binary[i] = std::holds_alternative<Blob>(value) ? 1 : 0;
    if (auto* d = std::get_if<double>(&value)) {
      char buf[32];
      auto end = std::to_chars(buf, buf + sizeof buf, *d).ptr;
      m_values[i].assign(buf, end);
    } else {
      m_values[i] = ValueText(value);
    }
    return {};
  }

  support::Result<bool> Step() override {
    if (!m_started) {
      if (auto st = Start(); !st) return st.error();
    }
    return NextRow();
  }

  int ColumnCount() const override { return m_columns; }
  std::string ColumnName(int column) const override {
    const char* n = m_row ? PQfname(m_row.get(), column) : nullptr;
    return n ? n : "";
  }

  Value Column(int column) const override {
    if (!m_row || column < 0 || column >= PQnfields(m_row.get()) || PQgetisnull(m_row.get(), 0, column)) return std::monostate{};
    std::string_view text = ColumnText(column);
    switch (PQftype(m_row.get(), column)) {
      case kInt2Oid:
      case kInt4Oid:
      case kInt8Oid: return TextInt(text);
      case kFloat4Oid:
      case kFloat8Oid:
      case kNumericOid: {
        double d = 0;
        std::from_chars(text.data(), text.data() + text.size(), d);
        return d;
      }
      case kByteaOid: return Blob{Unescaped(text)};
      default: return std::string(text);
    }
  }

  std::string_view ColumnText(int column) const override {
    if (!m_row || column < 0 || column >= PQnfields(m_row.get())) return {};
    return {PQgetvalue(m_row.get(), 0, column), static_cast<size_t>(PQgetlength(m_row.get(), 0, column))};
  }

  support::Status Reset() override {
    Discard();
    m_buffered.clear();
    m_row.reset();
    m_error.reset();
    m_started = false;
    return {};
  }

  support::Status ClearBindings() override {
    for (size_t i = 0; i < m_values.size(); ++i) {
      m_values[i].clear();
      m_null[i] = true;
      m_binary[i] = 0;
    }
    return {};
  }

  // Takes in the remaining rows so that the connection can run another
  // statement; the statement goes on from them.
  void Drain() {
    while (m_session->active == this && m_session->conn) Pull();
  }

 private:
  static constexpr Oid kInt2Oid = 21, kInt4Oid = 23, kInt8Oid = 20, kFloat4Oid = 700, kFloat8Oid = 701,
                       kNumericOid = 1700, kByteaOid = 17;

  static std::string Unescaped(std::string_view text) {
    std::string z(text);
    size_t n = 0;
    unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(z.c_str()), &n);
    if (!raw) return {};
    std::string out(reinterpret_cast<char*>(raw), n);
    PQfreemem(raw);
    return out;
  }

  support::Status Start() {
    PgSession& s = *m_session;
    if (auto st = s.Ready(); !st) return st;
    if (m_generation != s.generation) {  // prepared on a connection that was lost since
      if (auto st = s.PrepareNamed(m_name, m_sql, static_cast<int>(m_values.size())); !st) return st;
      m_generation = s.generation;
    }
    if (m_writes) {
      s.beforeChange();
      if (s.depth > 0 && !s.allOrNothing) {
        if (auto st = s.Simple("SAVEPOINT mox_write", "savepoint"); !st) return st;
        m_savepoint = true;
      }
    }
    std::vector<const char*> values(m_values.size());
    std::vector<int> lengths(m_values.size());
    for (size_t i = 0; i < m_values.size(); ++i) {
      values[i] = m_null[i] ? nullptr : m_values[i].c_str();
      lengths[i] = static_cast<int>(m_values[i].size());
    }
    if (!PQsendQueryPrepared(s.conn, m_name.c_str(), static_cast<int>(values.size()), values.data(), lengths.data(),
                             m_binary.data(), 0)) {
      m_savepoint = false;
      return s.Failure(nullptr, "step");
    }
    PQsetSingleRowMode(s.conn);
    s.active = this;
    s.drainActive = [this] { Drain(); };
    m_started = true;
    m_error.reset();
    return {};
  }

  support::Result<bool> NextRow() {
    for (;;) {
      if (!m_buffered.empty()) {
        m_row = std::move(m_buffered.front());
        m_buffered.pop_front();
        m_columns = PQnfields(m_row.get());
        return true;
      }
      if (m_session->active != this) {
        m_row.reset();
        if (m_error) {
          support::Error e = *m_error;
          m_error.reset();
          return e;
        }
        return false;
      }
      Pull();
    }
  }

  // Takes the next result of the running statement: a row, the closing
  // result, or the end (the connection is free then). A server that does
  // not answer in time ends the statement with that error.
  void Pull() {
    auto r = m_session->NextResult("step");
    if (!r) {
      if (!m_error) m_error = r.error();
      Finished();
    } else if (!*r) {
      Finished();
    } else if (PQresultStatus(r->get()) == PGRES_SINGLE_TUPLE) {
      m_buffered.push_back(std::move(*r));
    } else {
      Ended(std::move(*r));
    }
  }

  // The closing result of the statement: the row count, or its failure.
  void Ended(PgResult r) {
    ExecStatusType s = PQresultStatus(r.get());
    if (s == PGRES_TUPLES_OK || s == PGRES_COMMAND_OK) {
      if (m_writes) {
        m_session->changes = support::ParseInteger(PQcmdTuples(r.get()), 0).value_or(0);
        m_session->rowsWritten += m_session->changes;
      }
      if (m_columns == 0) m_columns = PQnfields(r.get());
    } else if (!m_error) {
      m_error = m_session->Failure(r.get(), "step");
    }
  }

  // No result is left: the connection is free again.
  void Finished() {
    PgSession& s = *m_session;
    s.active = nullptr;
    s.drainActive = nullptr;
    if (!m_savepoint) return;
    m_savepoint = false;
    support::Status st = m_error ? s.Simple("ROLLBACK TO SAVEPOINT mox_write; RELEASE SAVEPOINT mox_write", "rollback write")
                                 : s.Simple("RELEASE SAVEPOINT mox_write", "release write");
    if (!st && !m_error) m_error = st.error();
  }

  // Runs a started statement to its end without keeping its rows.
  void Discard() {
    if (m_session->active != this) return;
    Drain();
    m_buffered.clear();
  }

  std::shared_ptr<PgSession> m_session;
  std::string m_name;
  std::string m_sql;  // with numbered marks
  bool m_writes;
  std::vector<std::string> m_values;
  std::vector<bool> m_null;
  std::vector<int> m_binary;
  std::uint64_t m_generation;
  bool m_started = false;
  bool m_savepoint = false;
  int m_columns = 0;
  PgResult m_row;
  std::deque<PgResult> m_buffered;
  std::optional<support::Error> m_error;
};

class PgConnection final : public Connection {
 public:
  PgConnection(std::shared_ptr<PgSession> session, bool readOnly) : m_session(std::move(session)), m_readOnly(readOnly) {
    m_session->beforeChange = [this] { BeforeChange(); };
  }
  ~PgConnection() override {
    ++m_session->generation;  // the statements need not give their names back: the session ends
    ReleaseStatements();
    m_session->beforeChange = [] {};
    m_session->Close();
  }

  store::Dialect Dialect() const override { return store::Dialect::Postgres; }

  support::Result<std::unique_ptr<Statement>> Prepare(std::string_view sql) override {
    if (auto st = m_session->Ready(); !st) return st.error();
    int count = 0;
    std::string numbered = NumberedMarks(sql, count);
    std::string name = "mox_s" + std::to_string(++m_session->statements);
    if (auto st = m_session->PrepareNamed(name, numbered, count); !st) return st.error();
    return std::unique_ptr<Statement>(new PgStatement(m_session, name, std::move(numbered), count));
  }

  support::Status ExecScript(std::string_view sql) override {
    if (auto st = m_session->Ready(); !st) return st;
    BeforeChange();
    return m_session->Simple(std::string(sql), "exec");
  }

  support::Status Begin() override {
    if (m_session->allOrNothing) {
      m_session->levelMarks.push_back(m_session->rowsWritten);
      ++m_session->depth;
      return {};
    }
    if (m_session->depth > 0) return Level("SAVEPOINT sp" + std::to_string(m_session->depth), +1);
    // A reader's transaction is one snapshot, as an SQLite read transaction is.
    if (auto st = ExecScript(m_readOnly ? "BEGIN ISOLATION LEVEL REPEATABLE READ" : "BEGIN"); !st) return st;
    if (!m_readOnly) {
      if (auto st = m_session->Params("SELECT pg_advisory_xact_lock($1)", {std::to_string(kWriteLockKey)}, "write lock"); !st) {
        (void)m_session->Simple("ROLLBACK", "rollback");
        return st;
      }
    }
    m_session->depth = 1;
    return {};
  }

  support::Status Commit() override {
    int depth = m_session->depth;
    if (depth == 0) return support::MakeError(Errc::Internal, "commit without transaction");
    if (depth > 1 && m_session->allOrNothing) {
      m_session->levelMarks.pop_back();
      --m_session->depth;
      return {};
    }
    if (depth > 1) return Level("RELEASE SAVEPOINT sp" + std::to_string(depth - 1), -1);
    if (auto st = m_session->Ready(); !st) return st;
    BeforeChange();
    if (m_session->innerUndone) {
      // Rows of an inner level that was given up are still in: none may stay.
      auto st = Rollback();
      if (!st) return st;
      return support::MakeError(Errc::Io, "commit: part of the transaction failed after it had changed rows; "
                                          "everything was rolled back");
    }
    auto r = m_session->Exec("COMMIT", "commit");
    if (!r) return r.error();
    EndTransaction();
    // A transaction that failed on the server ends in ROLLBACK even when asked to commit.
    if (std::strcmp(PQcmdStatus(r->get()), "COMMIT") != 0)
      return support::MakeError(Errc::Io, "commit: the database rolled the transaction back after an earlier failure");
    return {};
  }

  support::Status Rollback() override {
    int depth = m_session->depth;
    if (depth == 0) return support::MakeError(Errc::Internal, "rollback without transaction");
    if (depth > 1 && m_session->allOrNothing) {
      if (m_session->levelMarks.back() != m_session->rowsWritten) m_session->innerUndone = true;
      m_session->levelMarks.pop_back();
      --m_session->depth;
      return {};
    }
    if (depth > 1) {
      std::string sp = "sp" + std::to_string(depth - 1);
      return Level("ROLLBACK TO SAVEPOINT " + sp + "; RELEASE SAVEPOINT " + sp, -1, true);
    }
    EndTransaction();  // the level is over either way; a lost connection took it along
    if (!m_session->Usable()) return m_session->Lost("rollback");
    return ExecScript("ROLLBACK");
  }

  int TransactionDepth() const override { return m_session->depth; }
  bool ReadOnly() const override { return m_readOnly; }
  std::int64_t Changes() const override { return m_session->changes; }

  void SetAllOrNothing() override {
    if (m_session->depth == 1 && !m_readOnly) m_session->allOrNothing = true;
  }

  support::Result<std::unique_ptr<RowWriter>> WriteRows(const std::string& table,
                                                        const std::vector<std::string>& columns) override;

  std::int64_t LastInsertId() const override {
    if (!m_session->Ready()) return 0;
    auto r = m_session->Exec("SELECT lastval()", "last id");
    if (!r || PQntuples(r->get()) != 1) return 0;
    return TextInt(PQgetvalue(r->get(), 0, 0));
  }

 private:
  void EndTransaction() {
    PgSession& s = *m_session;
    s.depth = 0;
    s.allOrNothing = false;
    s.rowsWritten = 0;
    s.levelMarks.clear();
    s.innerUndone = false;
  }

  // A savepoint level: opened (+1) or ended (-1). A rollback ends the level
  // even when it fails.
  support::Status Level(const std::string& sql, int step, bool always = false) {
    auto st = ExecScript(sql);
    if (st || always) m_session->depth += step;
    return st;
  }

  std::shared_ptr<PgSession> m_session;
  bool m_readOnly;
};

support::Result<std::unique_ptr<RowWriter>> PgConnection::WriteRows(const std::string& table,
                                                                    const std::vector<std::string>& columns) {
  if (m_readOnly) return support::MakeError(Errc::AccessDenied, "copy: a read-only connection");
  if (auto st = m_session->Ready(); !st) return st.error();
  BeforeChange();
  return StartCopy(m_session, table, columns);
}

}  // namespace

support::Result<std::unique_ptr<Connection>> ConnectPostgres(const std::string& uri, OpenMode mode,
                                                             const SessionLimits& limits) {
  bool readOnly = mode == OpenMode::ReadOnly;
  auto session = PgSession::Connect(uri, readOnly, limits);
  if (!session) return session.error();
  return std::unique_ptr<Connection>(new PgConnection(std::move(*session), readOnly));
}

}  // namespace store
