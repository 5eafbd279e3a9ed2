// The one narrow SQL interface of the practice store. Everything above it
// (migrations, record sets) speaks only this, so a second backend (PostgreSQL
// for practices with several workstations) can join SQLite later.
// Values are always bound, never pasted into statement text.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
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
  // Makes the statement runnable again; bindings stay.
  virtual support::Status Reset() = 0;
};

// Error codes a backend reports (support::Errc):
//   Conflict      a unique key or other constraint refused the change
//   Busy          the database stayed locked beyond the busy time-out
//   AccessDenied  a write on a read-only connection
//   Io / Internal anything else
class Connection {
 public:
  virtual ~Connection() = default;
  virtual support::Result<std::unique_ptr<Statement>> Prepare(std::string_view sql) = 0;
  // Runs a script of several statements without values (schema migrations).
  virtual support::Status ExecScript(std::string_view sql) = 0;
  // Transactions nest: the outermost Begin takes the write lock at once
  // (so a read-then-write never dead-locks against another writer), inner
  // ones are savepoints. Commit/Rollback end the innermost level.
  virtual support::Status Begin() = 0;
  virtual support::Status Commit() = 0;
  virtual support::Status Rollback() = 0;
  virtual int TransactionDepth() const = 0;
  virtual bool ReadOnly() const = 0;
  // Rows changed by the last INSERT/UPDATE/DELETE.
  virtual std::int64_t Changes() const = 0;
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

enum class OpenMode { ReadWrite, ReadOnly };

// Opens (ReadWrite: creates) an SQLite database: WAL journal, busy time-out
// of five seconds, foreign keys enforced. ReadOnly fails when the file is missing.
support::Result<std::unique_ptr<Connection>> OpenSqlite(const std::filesystem::path& file, OpenMode mode);

}  // namespace store
