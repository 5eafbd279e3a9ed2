// The libpq connection under store's PostgreSQL backend, shared by the
// connection and its statements (a statement outliving its connection finds
// it closed). Internal to src/store/.
#pragma once
#include <postgresql/libpq-fe.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/Sql.h"
#include "support/Result.h"

namespace store {

struct PgResultFree {
  void operator()(PGresult* r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, PgResultFree>;

struct PgSession {
  PGconn* conn = nullptr;
  bool readOnly = false;
  SessionLimits limits;
  std::string label;               // "database NAME on HOST:PORT" for messages
  std::uint64_t generation = 1;    // raised when a lost connection is made again
  std::uint64_t statements = 0;    // statement names handed out
  int depth = 0;                   // transaction levels
  std::int64_t changes = 0;        // rows of the last INSERT/UPDATE/DELETE
  // An all-or-nothing transaction (Connection::SetAllOrNothing): writes run
  // without a savepoint, inner levels exist only here.
  bool allOrNothing = false;
  std::int64_t rowsWritten = 0;    // rows the transaction changed so far
  std::vector<std::int64_t> levelMarks;  // rowsWritten as each inner level began
  bool innerUndone = false;        // an inner level that changed rows was rolled back
  const void* active = nullptr;    // the statement whose results are pending
  bool givenUp = false;            // no answer in time: the connection is not used again
  std::function<void()> drainActive;
  std::function<void()> beforeChange = [] {};

  ~PgSession() { Close(); }
  static support::Result<std::shared_ptr<PgSession>> Connect(const std::string& uri, bool readOnly,
                                                             const SessionLimits& limits);
  // Lets the pending statement take in its rows; outside a transaction a
  // lost connection is made again (its statements prepare anew). Fails when
  // the connection is closed, or lost inside a transaction.
  support::Status Ready();
  // Whether the connection can take a statement (open, not lost, not given up).
  bool Usable() const;
  // A statement text without values (schema scripts, transaction control).
  support::Status Simple(const std::string& sql, std::string_view what);
  // A statement with bound values, no rows wanted.
  support::Status Params(const char* sql, const std::vector<std::string>& values, std::string_view what);
  // A statement text without values: its last result (the first that
  // failed is an error), as PQexec gives it.
  support::Result<PgResult> Exec(const std::string& sql, std::string_view what);
  support::Status PrepareNamed(const std::string& name, const std::string& sql, int params);
  // The next result of the statement sent last (null when it has no more).
  // Every wait for the server, to take what was sent or to answer, ends
  // after AnswerWait without a sign of it: the connection is given up.
  support::Result<PgResult> NextResult(std::string_view what);
  // The failure of `result` (or of the connection, when null) as a store error.
  support::Error Failure(const PGresult* result, std::string_view what) const;
  support::Error Lost(std::string_view what) const;
  void Close();

 private:
  support::Status Setup();
  // Takes the results of the statement just handed to libpq (`sent`: what
  // the PQsend call returned), as Exec.
  support::Result<PgResult> Finish(int sent, std::string_view what);
  std::chrono::milliseconds AnswerWait() const;
  std::chrono::milliseconds ServerStatementLimit() const;
};

// Starts COPY ... FROM STDIN into `table` on a free connection (the caller
// made it Ready and told its cursors); the writer holds the connection
// until it ends.
support::Result<std::unique_ptr<RowWriter>> StartCopy(const std::shared_ptr<PgSession>& session, const std::string& table,
                                                      const std::vector<std::string>& columns);

}  // namespace store
