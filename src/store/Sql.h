// The one narrow SQL interface of the practice store. Everything above it
// (migrations, record sets) speaks only this; two backends stand behind it:
// SQLite (one workstation) and PostgreSQL (several workstations on one
// practice database). Statements are written with `?` marks in the SQL both
// understand; what differs lives in store/Dialect.h. Values are always bound,
// never pasted into statement text.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "support/Result.h"

namespace store {

// Binary data (database-held files); plain text lives in std::string (CP1252).
struct Blob {
  std::string bytes;
  bool operator==(const Blob&) const = default;
};

// A column value: NULL, integer, real, text or blob.
using Value = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;
using Row = std::vector<Value>;

// Text of a value (integers in decimal, NULL empty); for reading columns
// that may come back in either form.
std::string ValueText(const Value& v);
std::int64_t ValueInt(const Value& v);
// The number a text column holds (leading blanks skipped, 0 when none).
std::int64_t TextInt(std::string_view text);

// A prepared statement. Parameters are numbered from 1, columns from 0.
class Statement {
 public:
  virtual ~Statement() = default;
  virtual support::Status Bind(int index, const Value& value) = 0;
  // Binds values[i] to parameter i + 1.
  support::Status BindAll(const std::vector<Value>& values);
  // Runs one step: true when a row is available, false when done.
  virtual support::Result<bool> Step() = 0;
  virtual int ColumnCount() const = 0;
  virtual std::string ColumnName(int column) const = 0;
  virtual Value Column(int column) const = 0;
  // The column as text without a copy (NULL empty, numbers in the backend's
  // text form); valid until the next Step or Reset.
  virtual std::string_view ColumnText(int column) const = 0;
  // Makes the statement runnable again; bindings stay.
  virtual support::Status Reset() = 0;
  virtual support::Status ClearBindings() = 0;
};

class Cursor;

// Rows stored into one table in one go, in the columns named when it was
// made. Nothing else may run on the connection until Finish (or the
// writer's end, which gives the load up: it stores nothing on PostgreSQL
// and leaves the transaction failed).
class RowWriter {
 public:
  virtual ~RowWriter() = default;
  // One row, a value per column.
  virtual support::Status Add(const std::vector<Value>& row) = 0;
  // Stores what is still pending; the failure of any row is told here at
  // the latest.
  virtual support::Status Finish() = 0;
};

enum class Dialect { Sqlite, Postgres };

// Error codes a backend reports (support::Errc):
//   Conflict      a unique key or other constraint refused the change
//   Busy          another connection kept the write lock beyond the writer wait
//   Timeout       PostgreSQL: no connection, or no answer, within the limits
//   AccessDenied  a write on a read-only connection
//   Io / Internal anything else (PostgreSQL: also a lost connection)
class Connection {
 public:
  virtual ~Connection() = default;
  virtual store::Dialect Dialect() const = 0;
  virtual support::Result<std::unique_ptr<Statement>> Prepare(std::string_view sql) = 0;
  // Runs a script of several statements without values (schema migrations).
  virtual support::Status ExecScript(std::string_view sql) = 0;
  // Transactions nest: the outermost Begin takes the write lock at once
  // (so a read-then-write never dead-locks against another writer), inner
  // ones are savepoints. Commit/Rollback end the innermost level. On a
  // read-only connection the outermost Begin starts one snapshot instead:
  // every read until its end sees the data as it stood at the first one,
  // whatever others commit meanwhile.
  virtual support::Status Begin() = 0;
  virtual support::Status Commit() = 0;
  virtual support::Status Rollback() = 0;
  virtual int TransactionDepth() const = 0;
  virtual bool ReadOnly() const = 0;
  // Rows changed by the last INSERT/UPDATE/DELETE.
  virtual std::int64_t Changes() const = 0;
  // The id (INTEGER PRIMARY KEY) of the row the last INSERT added. Cheaper
  // than RETURNING in SQLite, which runs it as a trigger and so keeps a
  // statement journal (a copy of every page it touches) inside a transaction.
  virtual std::int64_t LastInsertId() const = 0;

  // Declares the open outermost (read-write) transaction all or nothing: its
  // caller gives it up whole when a write fails (a bulk load). A backend may
  // then spare what keeps a transaction usable after a refused write
  // (PostgreSQL: a savepoint round trip around every write and every inner
  // level). An inner level rolled back after it changed rows then fails the
  // whole transaction: its Commit rolls back and says so. Ends with the
  // transaction.
  virtual void SetAllOrNothing() {}

  // A writer of many rows into `table` (plain names, the caller's). By
  // default a prepared INSERT a row; PostgreSQL streams them with COPY.
  virtual support::Result<std::unique_ptr<RowWriter>> WriteRows(const std::string& table,
                                                                const std::vector<std::string>& columns);

  // A statement prepared once and kept by the connection, keyed by its text:
  // reset, bindings cleared. It stays the connection's; run it to its end
  // before asking for the same text again (Query and Execute do).
  support::Result<Statement*> Cached(std::string_view sql);

 protected:
  // A backend calls this before anything that may change data or the
  // transaction state (a writing statement, a script, Begin, Commit,
  // Rollback): every open cursor takes in the rest of its rows first.
  void BeforeChange();
  // A backend calls this first in its destructor, while it can still
  // finalize statements: open cursors end, kept statements go.
  void ReleaseStatements();

 private:
  friend class Cursor;
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::vector<Cursor*> m_cursors;
  std::unordered_map<std::string, std::unique_ptr<Statement>, TextHash, std::equal_to<>> m_cached;
};

// A forward-only read: steps its statement as the caller asks for rows, so
// memory stays the same however many rows there are. Its connection stays
// usable meanwhile. Before the connection changes anything (see
// BeforeChange) the cursor reads its remaining rows into memory and lets its
// statement go: a walk sees the rows as they stood when it began, exactly
// as a read of every row at once would, a write never runs beside a pending
// read (no row met twice because a write moved it; in SQLite no busy
// snapshot for a writer whose own read is still open), and Commit/Rollback
// never pull rows from under it. When its connection closes first, the next
// Next fails.
class Cursor {
 public:
  // Prepares and binds a SELECT; nothing is read before the first Next.
  static support::Result<std::unique_ptr<Cursor>> Open(Connection& c, std::string_view sql, const std::vector<Value>& args);
  ~Cursor();
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;

  // Moves to the next row: false after the last one.
  support::Result<bool> Next();
  // Columns of the current row, valid until the next Next.
  std::string_view Text(int column) const;
  std::int64_t Int(int column) const;
  // Reads every remaining row into memory and releases the statement (a
  // read of every row at once is Open, then Detach).
  support::Status Detach();
  // The number of rows of the whole read when known without asking the
  // database again: after the last row, or once detached.
  std::optional<std::int64_t> KnownCount() const;
  // A copy that goes on from the same row on its own; takes in the
  // remaining rows first (Detach).
  std::unique_ptr<Cursor> Copy();

 private:
  friend class Connection;
  Cursor(Connection& c, std::unique_ptr<Statement> statement);
  Cursor() = default;
  // Drops the statement and leaves the connection's list.
  void Release();
  using Buffered = std::vector<std::string>;
  Buffered TakeRow();

  Connection* m_connection = nullptr;
  std::unique_ptr<Statement> m_statement;  // null once finished, detached or ended
  int m_columns = 0;
  bool m_onStatementRow = false;  // the current row is the statement's
  Buffered m_current;             // the current row once detached
  std::deque<Buffered> m_rest;    // rows taken in, not yet reached
  std::int64_t m_passed = 0;      // rows moved onto so far
  bool m_finished = false;        // every row of the read is known
  std::optional<support::Error> m_error;  // a failure while detached or ended, told by Next
};

// Scope-bound transaction: rolls back unless committed.
class Transaction {
 public:
  explicit Transaction(Connection& connection) : m_connection(connection) {}
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  support::Status Begin();
  support::Status Commit();

 private:
  Connection& m_connection;
  bool m_open = false;
};

// Prepares, binds, runs to the end and returns every row.
support::Result<std::vector<Row>> Query(Connection& c, std::string_view sql, const std::vector<Value>& args = {});
// Prepares, binds and runs a statement without result rows; returns Changes().
support::Result<std::int64_t> Execute(Connection& c, std::string_view sql, const std::vector<Value>& args = {});
// Runs `INSERT INTO t (...) VALUES (...)` of one row and returns the new
// row's id. A row a unique key refuses fails with Conflict and leaves the
// transaction usable, without a savepoint on PostgreSQL (which gets the id
// back with the insert: one round trip). SQLite reads the last id instead
// of RETURNING (see LastInsertId).
support::Result<std::int64_t> InsertRow(Connection& c, std::string_view insertSql, const std::vector<Value>& args);

enum class OpenMode { ReadWrite, ReadOnly };

// How long a change waits by default while another connection holds the
// write lock.
inline constexpr std::chrono::milliseconds kDefaultWriterWait{10000};

// How long a connection waits for others before it gives up. The practice
// database's handles take them from workstation settings
// (host/records/KtDatabase.h); these are the defaults.
struct SessionLimits {
  // A change waits this long while another connection holds the write lock
  // (PostgreSQL: or a row it changes), then fails with Busy; 0: it fails at
  // once.
  std::chrono::milliseconds writerWait = kDefaultWriterWait;
  // PostgreSQL: making the connection, per host the URI names (libpq counts
  // whole seconds, 2 at least).
  std::chrono::seconds connectTimeout{10};
  // PostgreSQL: one statement on the server, the wait for a lock included
  // (never less than the writer wait). The client waits as long, and a
  // little more, for any answer; then it gives the connection up.
  std::chrono::milliseconds statementLimit{600000};
  // PostgreSQL over TCP: a quiet connection is probed after this time and
  // then again at this interval, by both ends; three unanswered probes end it
  // (so a workstation that vanished does not keep the write lock).
  std::chrono::seconds keepalive{15};
};

// Opens (ReadWrite: creates) an SQLite database: WAL journal, foreign keys
// enforced. A change waits up to `writerWait` while another connection holds
// the write lock, then fails with Busy, the message naming the database file
// and the wait. ReadOnly fails when the file is missing.
support::Result<std::unique_ptr<Connection>> OpenSqlite(const std::filesystem::path& file, OpenMode mode,
                                                        std::chrono::milliseconds writerWait = kDefaultWriterWait);

// Opens a PostgreSQL database by its connection URI or key=value string
// (libpq: passwords from ~/.pgpass, PGPASSFILE or a service file). Text goes
// both ways as CP1252 (client_encoding WIN1252). ReadOnly refuses every
// change on the server. The outermost Begin of a read-write connection takes
// the database's write lock (a transaction-level advisory lock), so writers
// of several workstations take turns as SQLite's writers do; waiting longer
// than the writer wait for it (or for a row) fails with Busy. A connection
// not made within the connect time-out fails with Timeout, as does a
// statement the server ends at the statement limit or one the server does
// not answer at all (the connection is then given up: outside a
// transaction the next statement connects again).
support::Result<std::unique_ptr<Connection>> OpenPostgres(const std::string& uri, OpenMode mode,
                                                          const SessionLimits& limits = {});

}  // namespace store
