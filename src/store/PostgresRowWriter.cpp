// Many rows into one PostgreSQL table through COPY ... FROM STDIN (text
// form): the rows stream to the server without a round trip each. Every
// wait for the server has the session's limit, as a statement's has.
#include <algorithm>
#include <charconv>

#include "compat/posix/UnixSocket.h"
#include "store/PostgresSession.h"
#include "support/Number.h"

namespace store {
namespace {

using support::Errc;
using Clock = std::chrono::steady_clock;

// Sent to the server in pieces of about this size.
constexpr size_t kChunk = 256 * 1024;

// A value in COPY's text form: NULL as \N; backslash, TAB, LF and CR
// escaped; bytea as \x and hex (its backslash escaped too).
void AppendCopyValue(std::string& out, const Value& v) {
  if (std::holds_alternative<std::monostate>(v)) {
    out += "\\N";
  } else if (auto* i = std::get_if<std::int64_t>(&v)) {
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, *i).ptr);
  } else if (auto* d = std::get_if<double>(&v)) {
    char buf[32];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, *d).ptr);
  } else if (auto* b = std::get_if<Blob>(&v)) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\\\x";
    for (unsigned char c : b->bytes) {
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  } else {
    for (char c : std::get<std::string>(v)) {
      switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
      }
    }
  }
}

class PgRowWriter final : public RowWriter {
 public:
  PgRowWriter(std::shared_ptr<PgSession> session, size_t columns, bool savepoint)
      : m_session(std::move(session)), m_columns(columns), m_savepoint(savepoint) {
    m_session->active = this;
    m_session->drainActive = [this] { (void)End("COPY was interrupted by another statement"); };
  }
  ~PgRowWriter() override { (void)End("COPY was given up"); }

  support::Status Add(const std::vector<Value>& row) override {
    if (m_session->active != this) return support::MakeError(Errc::Internal, "copy: the load has ended");
    if (row.size() != m_columns)
      return support::MakeError(Errc::InvalidArgument, "copy: " + std::to_string(row.size()) + " values for " +
                                                           std::to_string(m_columns) + " columns");
    for (size_t i = 0; i < row.size(); ++i) {
      if (i) m_buffer += '\t';
      AppendCopyValue(m_buffer, row[i]);
    }
    m_buffer += '\n';
    if (m_buffer.size() < kChunk) return {};
    return Send();
  }

  support::Status Finish() override {
    if (m_session->active != this) return support::MakeError(Errc::Internal, "copy: the load has ended");
    if (auto st = Send(); !st) {
      (void)End("COPY failed");
      return st;
    }
    return End(nullptr);
  }

 private:
  // Hands the buffer to libpq, waiting (within the limit) while its queue is full.
  support::Status Send() {
    PgSession& s = *m_session;
    size_t at = 0;
    while (at < m_buffer.size()) {
      size_t n = std::min(kChunk, m_buffer.size() - at);
      auto st = Put([&] { return PQputCopyData(s.conn, m_buffer.data() + at, static_cast<int>(n)); });
      if (!st) return st;
      at += n;
    }
    m_buffer.clear();
    return {};
  }

  // Runs a libpq call that answers 0 while its queue is full.
  template <class Call>
  support::Status Put(Call call) {
    PgSession& s = *m_session;
    if (!s.Usable()) return s.Lost("copy");
    auto deadline = Clock::now() + s.limits.statementLimit + std::chrono::seconds(2);
    for (;;) {
      int r = call();
      if (r < 0) return s.Failure(nullptr, "copy");
      if (r > 0) return {};
      const int unsent = PQflush(s.conn);
      if (unsent < 0) return s.Failure(nullptr, "copy");
      if (unsent == 0) continue;
      if (!compat::posix::WaitSocket(PQsocket(s.conn), true, true, deadline)) {
        s.givenUp = true;
        return support::MakeError(Errc::Timeout, "copy: the " + s.label + " took no data within the statement limit; "
                                                 "the connection was given up");
      }
      if (!PQconsumeInput(s.conn)) return s.Failure(nullptr, "copy");
    }
  }

  // Ends the COPY: stores the rows (`abort` null) or gives them up, takes
  // the server's answer and frees the connection.
  support::Status End(const char* abort) {
    PgSession& s = *m_session;
    if (s.active != this) return {};
    s.active = nullptr;
    s.drainActive = nullptr;
    m_buffer.clear();
    support::Status result;
    if (auto st = Put([&] { return PQputCopyEnd(s.conn, abort); }); !st) result = st;
    while (result.ok()) {
      auto r = s.NextResult("copy");
      if (!r) {
        result = r.error();
        break;
      }
      if (!*r) break;
      ExecStatusType status = PQresultStatus(r->get());
      if (status == PGRES_COMMAND_OK) {
        s.changes = support::ParseInteger(PQcmdTuples(r->get()), 0).value_or(0);
        s.rowsWritten += s.changes;
      } else {
        result = s.Failure(r->get(), "copy");
        while (true) {  // the rest of the answer
          auto more = s.NextResult("copy");
          if (!more || !*more) break;
        }
      }
    }
    if (abort && result.ok()) result = support::MakeError(Errc::Io, std::string("copy: ") + abort);
    if (m_savepoint && s.Usable()) {
      auto st = result.ok() ? s.Simple("RELEASE SAVEPOINT mox_write", "release write")
                            : s.Simple("ROLLBACK TO SAVEPOINT mox_write; RELEASE SAVEPOINT mox_write", "rollback write");
      if (!st && result.ok()) result = st;
    }
    return result;
  }

  std::shared_ptr<PgSession> m_session;
  size_t m_columns;
  bool m_savepoint;
  std::string m_buffer;
};

}  // namespace

support::Result<std::unique_ptr<RowWriter>> StartCopy(const std::shared_ptr<PgSession>& session, const std::string& table,
                                                      const std::vector<std::string>& columns) {
  PgSession& s = *session;
  std::string sql = "COPY " + table + " (";
  for (size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + columns[i];
  sql += ") FROM STDIN";
  // A refused load leaves a transaction usable as a refused write does,
  // unless the caller gives the whole transaction up anyway.
  const bool savepoint = s.depth > 0 && !s.allOrNothing;
  if (savepoint) {
    if (auto st = s.Simple("SAVEPOINT mox_write", "savepoint"); !st) return st.error();
  }
  if (!PQsendQuery(s.conn, sql.c_str())) return s.Failure(nullptr, "copy");
  auto r = s.NextResult("copy");
  if (!r) return r.error();
  if (!*r || PQresultStatus(r->get()) != PGRES_COPY_IN) {
    support::Error e = *r ? s.Failure(r->get(), "copy") : support::MakeError(Errc::Internal, "copy: no answer");
    while (true) {  // the rest of the statement's results
      auto more = s.NextResult("copy");
      if (!more || !*more) break;
    }
    if (savepoint) (void)s.Simple("ROLLBACK TO SAVEPOINT mox_write; RELEASE SAVEPOINT mox_write", "rollback write");
    return e;
  }
  return std::unique_ptr<RowWriter>(new PgRowWriter(session, columns.size(), savepoint));
}

}  // namespace store
