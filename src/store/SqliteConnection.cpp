// The SQLite backend of store::Connection.
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>

#include "store/Sql.h"

namespace store {
namespace {

using support::Errc;

// The write lock stayed with another connection for the whole wait: named
// with the database file and the wait, so the reader knows what to look for.
support::Error BusyError(sqlite3* db, std::string_view what, std::chrono::milliseconds wait) {
  // db is null when open gave no handle; a database without a file name reports an empty name, and
  // both cases print "(in memory)".
  const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
  std::string message(what);
  message += ": the database ";
  message += file && *file ? file : "(in memory)";
  message += " is busy: another connection kept its write lock longer than the writer wait of ";
  message += std::to_string(wait.count()) + " ms";
  return support::MakeError(Errc::Busy, message);
}

// Maps a SQLite result onto the support error codes. Anything not listed becomes Io, and a busy
// result becomes the message naming the database and the writer wait.
support::Error SqliteError(sqlite3* db, int rc, std::string_view what, std::chrono::milliseconds wait = {}) {
  Errc code = Errc::Io;
  // Extended result codes are switched on at open, so the low byte is taken to reach the primary
  // code.
  int primary = rc & 0xff;
  if (primary == SQLITE_BUSY) return BusyError(db, what, wait);
  if (primary == SQLITE_CONSTRAINT) code = Errc::Conflict;
  else if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) code = Errc::Busy;
  else if (primary == SQLITE_READONLY || primary == SQLITE_PERM || primary == SQLITE_AUTH) code = Errc::AccessDenied;
  else if (primary == SQLITE_CANTOPEN || primary == SQLITE_NOTFOUND) code = Errc::NotFound;
  std::string message(what);
  message += ": ";
  // With a handle, the connection's last error text; without one, the generic text for the code.
  message += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return support::MakeError(code, message);
}

class SqliteConnection;
void BeforeChange(SqliteConnection& c);
std::chrono::milliseconds WriterWait(const SqliteConnection& c);

// A prepared statement owned by this object and finalized in its destructor; it keeps a reference
// to its connection for the writer wait and the change hook.
class SqliteStatement final : public Statement {
 public:
  // Whether the statement can write is decided once, here, from SQLite's own analysis of the
  // prepared text.
  SqliteStatement(SqliteConnection& connection, sqlite3* db, sqlite3_stmt* stmt)
      : m_connection(connection), m_db(db), m_stmt(stmt), m_writes(!sqlite3_stmt_readonly(stmt)) {}
  ~SqliteStatement() override { sqlite3_finalize(m_stmt); }

  // SQLITE_TRANSIENT makes SQLite copy text and blob bytes, so the Value need not outlive the
  // call.
  support::Status Bind(int index, const Value& value) override {
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(value)) rc = sqlite3_bind_null(m_stmt, index);
    else if (auto* i = std::get_if<std::int64_t>(&value)) rc = sqlite3_bind_int64(m_stmt, index, *i);
    else if (auto* d = std::get_if<double>(&value)) rc = sqlite3_bind_double(m_stmt, index, *d);
    else if (auto* s = std::get_if<std::string>(&value))
      rc = sqlite3_bind_text64(m_stmt, index, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    else if (auto* b = std::get_if<Blob>(&value))
      rc = sqlite3_bind_blob64(m_stmt, index, b->bytes.data(), b->bytes.size(), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) return SqliteError(m_db, rc, "bind");
    return {};
  }

  // Returns true while there is a row and false when the statement is done. Statements that write
  // call BeforeChange on each step.
  support::Result<bool> Step() override {
    if (m_writes) BeforeChange(m_connection);
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The error is built before the reset, so the text read from the handle belongs to this step;
    // the reset then leaves the statement ready to run again.
    support::Error e = SqliteError(m_db, sqlite3_extended_errcode(m_db), "step", WriterWait(m_connection));
    sqlite3_reset(m_stmt);
    return e;
  }

  int ColumnCount() const override { return sqlite3_column_count(m_stmt); }
  std::string ColumnName(int column) const override {
    const char* n = sqlite3_column_name(m_stmt, column);
    return n ? n : "";
  }

  // A NULL, or any type not listed, comes back as an empty Value.
  Value Column(int column) const override {
    switch (sqlite3_column_type(m_stmt, column)) {
      case SQLITE_INTEGER: return static_cast<std::int64_t>(sqlite3_column_int64(m_stmt, column));
      case SQLITE_FLOAT: return sqlite3_column_double(m_stmt, column);
      case SQLITE_TEXT: {
        // Text is stored as the bytes given (CP1252); the "UTF-8" flag above
        // only tells SQLite not to convert them.
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return std::string(p, static_cast<size_t>(sqlite3_column_bytes(m_stmt, column)));
      }
      case SQLITE_BLOB: {
        auto* p = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
        int n = sqlite3_column_bytes(m_stmt, column);
        // A zero-length blob may come back as a null pointer, so it becomes an empty Blob.
        return Blob{p ? std::string(p, static_cast<size_t>(n)) : std::string()};
      }
      default: return std::monostate{};
    }
  }

  std::string_view ColumnText(int column) const override {
    // sqlite3_column_text first, then the length of that form.
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!p) return {};
    return {p, static_cast<size_t>(sqlite3_column_bytes(m_stmt, column))};
  }

  support::Status Reset() override {
    int rc = sqlite3_reset(m_stmt);
    if (rc != SQLITE_OK) return SqliteError(m_db, rc, "reset");
    return {};
  }

  support::Status ClearBindings() override {
    int rc = sqlite3_clear_bindings(m_stmt);
    if (rc != SQLITE_OK) return SqliteError(m_db, rc, "clear bindings");
    return {};
  }

 private:
  SqliteConnection& m_connection;
  sqlite3* m_db;
  sqlite3_stmt* m_stmt;
  bool m_writes;
};

class SqliteConnection final : public Connection {
 public:
  SqliteConnection(sqlite3* db, bool readOnly, std::chrono::milliseconds writerWait)
      : m_db(db), m_readOnly(readOnly), m_writerWait(writerWait) {}
  ~SqliteConnection() override {
    // Every Rollback call lowers m_depth by one even when it fails, so this loop always ends.
    ReleaseStatements();
    while (m_depth > 0) (void)Rollback();
    sqlite3_close_v2(m_db);
  }

  store::Dialect Dialect() const override { return store::Dialect::Sqlite; }
  void Changing() { BeforeChange(); }
  std::chrono::milliseconds Wait() const { return m_writerWait; }

  support::Result<std::unique_ptr<Statement>> Prepare(std::string_view sql) override {
    sqlite3_stmt* stmt = nullptr;
    // On success the statement keeps this connection and its handle and uses the handle when it is
    // destroyed.
    int rc = sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) return SqliteError(m_db, rc, "prepare");
    // Text that holds only white space or comments prepares without error but yields no statement.
    if (!stmt) return support::MakeError(Errc::InvalidArgument, "prepare: empty statement");
    return std::unique_ptr<Statement>(new SqliteStatement(*this, m_db, stmt));
  }

  support::Status ExecScript(std::string_view sql) override {
    BeforeChange();
    // The copy supplies the terminating NUL that sqlite3_exec needs; it runs each statement in the
    // text in turn.
    std::string text(sql);
    char* err = nullptr;
    int rc = sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
      support::Error e = SqliteError(m_db, rc, "exec", m_writerWait);
      // SQLite's own error text replaces the generic one, except for a busy error, whose message
      // names the file and the wait.
      if (err && e.code != Errc::Busy) e.message = std::string("exec: ") + err;
      sqlite3_free(err);
      return e;
    }
    return {};
  }

  support::Status Begin() override {
    // The outermost level is a real transaction; a writer uses BEGIN IMMEDIATE so the write lock,
    // and any busy wait, comes at Begin. Deeper levels are savepoints named after the depth before
    // the increment: a Begin at depth 1 creates sp1.
    support::Status st = m_depth == 0 ? ExecScript(m_readOnly ? "BEGIN" : "BEGIN IMMEDIATE")
                                      : ExecScript("SAVEPOINT sp" + std::to_string(m_depth));
    if (st) ++m_depth;
    return st;
  }

  support::Status Commit() override {
    if (m_depth == 0) return support::MakeError(Errc::Internal, "commit without transaction");
    // Matching Begin's naming, at depth 2 this releases sp1, and at depth 1 it commits the whole
    // transaction.
    support::Status st = m_depth == 1 ? ExecScript("COMMIT") : ExecScript("RELEASE sp" + std::to_string(m_depth - 1));
    if (st) --m_depth;
    return st;
  }

  support::Status Rollback() override {
    if (m_depth == 0) return support::MakeError(Errc::Internal, "rollback without transaction");
    support::Status st;
    if (m_depth == 1) {
      st = ExecScript("ROLLBACK");
      // SQLite may already have rolled back by itself (for example after
      // running out of memory); the level is over either way.
      if (sqlite3_get_autocommit(m_db)) st = {};
    } else {
      std::string sp = "sp" + std::to_string(m_depth - 1);
      // Undoes the work since the savepoint, then removes it, so the enclosing level goes on.
      st = ExecScript("ROLLBACK TO " + sp + "; RELEASE " + sp);
    }
    // The level counts as closed even when the statement failed.
    --m_depth;
    return st;
  }

  int TransactionDepth() const override { return m_depth; }
  bool ReadOnly() const override { return m_readOnly; }
  std::int64_t Changes() const override { return sqlite3_changes64(m_db); }
  std::int64_t LastInsertId() const override { return sqlite3_last_insert_rowid(m_db); }

 private:
  sqlite3* m_db;
  bool m_readOnly;
  std::chrono::milliseconds m_writerWait;
  // 0 means no open transaction; each Begin raises it and each Commit or Rollback lowers it.
  int m_depth = 0;
};

// Free forwarders, because SqliteStatement is defined before SqliteConnection is complete.
void BeforeChange(SqliteConnection& c) { c.Changing(); }
std::chrono::milliseconds WriterWait(const SqliteConnection& c) { return c.Wait(); }

}  // namespace

support::Result<std::unique_ptr<Connection>> OpenSqlite(const std::filesystem::path& file, OpenMode mode,
                                                        std::chrono::milliseconds writerWait) {
  bool readOnly = mode == OpenMode::ReadOnly;
  int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  // NOMUTEX leaves SQLite's own locking off, so one connection must not be used from two threads
  // at once.
  flags |= SQLITE_OPEN_NOMUTEX;
  sqlite3* db = nullptr;
  // SQLite may hand back a handle even when opening fails, so it is closed on that path too.
  int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    support::Error e = SqliteError(db, rc, "open " + file.string());
    sqlite3_close_v2(db);
    return e;
  }
  sqlite3_extended_result_codes(db, 1);
  // sqlite3_busy_timeout takes an int, so the wait is limited to 0 through INT32_MAX milliseconds.
  writerWait = std::clamp(writerWait, std::chrono::milliseconds(0), std::chrono::milliseconds(INT32_MAX));
  sqlite3_busy_timeout(db, static_cast<int>(writerWait.count()));
  auto conn = std::make_unique<SqliteConnection>(db, readOnly, writerWait);
  // WAL lets readers go on while one writer works; it is a property of the
  // file, so only the writing side sets it.
  std::string pragmas = readOnly ? "PRAGMA foreign_keys=ON;"
                                 : "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;";
  auto st = conn->ExecScript(pragmas);
  // On failure the connection is destroyed here, which closes the handle.
  if (!st) return st.error();
  return std::unique_ptr<Connection>(std::move(conn));
}

}  // namespace store
