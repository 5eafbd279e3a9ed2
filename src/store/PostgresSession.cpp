#include "store/PostgresSession.h"

#include <algorithm>
#include <cstring>

#include "compat/posix/UnixSocket.h"

namespace store {
namespace {

using support::Errc;
using Clock = std::chrono::steady_clock;

// How much longer than the server's own statement limit the client waits
// for an answer: the server's cancellation has to arrive first.
constexpr std::chrono::milliseconds kAnswerGrace{2000};
// Unanswered keepalive probes before either end gives the connection up.
constexpr const char* kKeepaliveProbes = "3";

void IgnoreNotice(void*, const char*) {}

bool StartsWith(const char* text, const char* prefix) {
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

std::string Trimmed(const char* text) {
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

std::string Ms(std::chrono::milliseconds ms) { return std::to_string(ms.count()) + " ms"; }

bool Succeeded(const PGresult* r) {
  ExecStatusType st = PQresultStatus(r);
  return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
}

}  // namespace

support::Result<std::shared_ptr<PgSession>> PgSession::Connect(const std::string& uri, bool readOnly,
                                                                const SessionLimits& limits) {
  // libpq counts whole seconds and takes 2 for 1; 0 would wait for ever.
  const auto connectTimeout = std::max(limits.connectTimeout, std::chrono::seconds(2));
  const std::string timeout = std::to_string(connectTimeout.count());
  const std::string keepalive = std::to_string(std::max<std::int64_t>(limits.keepalive.count(), 1));
  // The URI comes first: the keys behind it override what it says, so the
  // text encoding the records need and the workstation's limits hold.
  // The text of the records is CP1252; the server converts it for its own
  // encoding (UTF8; a WIN1252 database takes it as it is; LATIN1 or LATIN9
  // cannot hold all of it, and the server refuses the connection).
  const char* keys[] = {"dbname",          "client_encoding", "fallback_application_name", "connect_timeout",
                        "keepalives",      "keepalives_idle", "keepalives_interval",       "keepalives_count",
                        nullptr};
  const char* values[] = {uri.c_str(), "WIN1252",         "moxfremd",        timeout.c_str(),
                          "1",         keepalive.c_str(), keepalive.c_str(), kKeepaliveProbes,
                          nullptr};
  auto s = std::make_shared<PgSession>();
  s->readOnly = readOnly;
  s->limits = limits;
  const auto start = Clock::now();
  s->conn = PQconnectdbParams(keys, values, 1);
  if (!s->conn) return support::MakeError(Errc::Io, "open PostgreSQL database: out of memory");
  if (PQstatus(s->conn) != CONNECTION_OK) {
    const std::string why = Trimmed(PQerrorMessage(s->conn));
    // libpq ends its wait on a whole-second clock, so up to a second early.
    if (Clock::now() - start >= connectTimeout - std::chrono::seconds(1))
      return support::MakeError(Errc::Timeout, "open PostgreSQL database: no connection within the connect time-out of " +
                                                   timeout + " s: " + why);
    // The server refuses a client encoding it has no conversion for: only
    // UTF8 and WIN1252 databases hold every character of the records' text.
    if (why.find("WIN1252") != std::string::npos)
      return support::MakeError(Errc::Unsupported,
                                "open PostgreSQL database: " + why +
                                    " (the practice's text is Windows-1252: the database must be encoded in UTF8 or "
                                    "WIN1252, e.g. createdb --encoding=UTF8 --template=template0 NAME)");
    return support::MakeError(Errc::Io, "open PostgreSQL database: " + why);
  }
  if (auto st = s->Setup(); !st) return support::MakeError(st.error().code, "open PostgreSQL database: " + st.error().message);
  return s;
}

std::chrono::milliseconds PgSession::ServerStatementLimit() const {
  // A statement may always wait the whole writer wait for a lock, so that
  // such a wait ends as Busy, not as a statement over its limit.
  return std::max(limits.statementLimit, limits.writerWait + std::chrono::milliseconds(1000));
}

std::chrono::milliseconds PgSession::AnswerWait() const { return ServerStatementLimit() + kAnswerGrace; }

support::Status PgSession::Setup() {
  PQsetNoticeProcessor(conn, IgnoreNotice, nullptr);
  // Without blocking, every wait for the server is one of NextResult's,
  // sending included (a server that stops reading fills the socket).
  if (PQsetnonblocking(conn, 1) != 0) return Failure(nullptr, "session settings");
  const char* host = PQhost(conn);
  label = std::string("database ") + PQdb(conn) + " on " + (host ? host : "") + ":" + PQport(conn);
  // lock_timeout: how long a change waits for the write lock or a row; the
  // server takes 0 as no limit, so "fail at once" is its smallest limit.
  // Read-only connections refuse every change on the server. The server
  // probes a quiet workstation as the workstation probes it (ignored on a
  // local socket).
  const auto lockWait = std::max(limits.writerWait, std::chrono::milliseconds(1));
  return Params(
      "SELECT set_config('lock_timeout', $1, false), set_config('default_transaction_read_only', $2, false), "
      "set_config('statement_timeout', $3, false), set_config('tcp_keepalives_idle', $4, false), "
      "set_config('tcp_keepalives_interval', $4, false), set_config('tcp_keepalives_count', $5, false)",
      {std::to_string(lockWait.count()), readOnly ? "on" : "off", std::to_string(ServerStatementLimit().count()),
       std::to_string(std::max<std::int64_t>(limits.keepalive.count(), 1)), kKeepaliveProbes},
      "session settings");
}

bool PgSession::Usable() const { return conn && !givenUp && PQstatus(conn) == CONNECTION_OK; }

support::Status PgSession::Ready() {
  if (!conn) return support::MakeError(Errc::Io, "the PostgreSQL connection is closed");
  if (active && drainActive) drainActive();
  if (Usable()) return {};
  if (depth > 0) return Lost("statement");
  PQreset(conn);
  givenUp = false;
  if (PQstatus(conn) != CONNECTION_OK) return Lost("reconnect");
  ++generation;
  return Setup();
}

support::Result<PgResult> PgSession::NextResult(std::string_view what) {
  if (!Usable()) return Lost(what);
  auto deadline = Clock::now() + AnswerWait();
  for (;;) {
    const int unsent = PQflush(conn);  // 0 all sent, 1 more to send, -1 failed
    if (unsent < 0) return Failure(nullptr, what);
    if (unsent == 0 && !PQisBusy(conn)) return PgResult(PQgetResult(conn));
    const int fd = PQsocket(conn);
    if (fd < 0) return Failure(nullptr, what);
    if (!compat::posix::WaitSocket(fd, true, unsent == 1, deadline)) {
      // The server may be stuck halfway through a message: nothing more can
      // be sent on this connection.
      givenUp = true;
      return support::MakeError(Errc::Timeout, std::string(what) + ": the " + label + " gave no answer within " +
                                                   Ms(AnswerWait()) + " (statement limit " +
                                                   Ms(ServerStatementLimit()) + "); the connection was given up");
    }
    deadline = Clock::now() + AnswerWait();  // the server is there: the wait starts again
    if (!PQconsumeInput(conn)) return Failure(nullptr, what);
  }
}

support::Result<PgResult> PgSession::Finish(int sent, std::string_view what) {
  if (!sent) return Failure(nullptr, what);
  PgResult kept;
  for (;;) {
    auto next = NextResult(what);
    if (!next) return next.error();
    if (!*next) break;
    // After a failure the server skips the rest of the text; its result is the one to tell.
    if (!kept || Succeeded(kept.get())) kept = std::move(*next);
  }
  if (!kept) return support::MakeError(Errc::Internal, std::string(what) + ": the database gave no result");
  if (!Succeeded(kept.get())) return Failure(kept.get(), what);
  return kept;
}

support::Result<PgResult> PgSession::Exec(const std::string& sql, std::string_view what) {
  if (!Usable()) return Lost(what);
  return Finish(PQsendQuery(conn, sql.c_str()), what);
}

support::Status PgSession::Simple(const std::string& sql, std::string_view what) {
  auto r = Exec(sql, what);
  if (!r) return r.error();
  return {};
}

support::Status PgSession::Params(const char* sql, const std::vector<std::string>& values, std::string_view what) {
  if (!Usable()) return Lost(what);
  std::vector<const char*> v;
  for (const auto& s : values) v.push_back(s.c_str());
  auto r = Finish(PQsendQueryParams(conn, sql, static_cast<int>(v.size()), nullptr, v.data(), nullptr, nullptr, 0), what);
  if (!r) return r.error();
  return {};
}

support::Status PgSession::PrepareNamed(const std::string& name, const std::string& sql, int params) {
  if (!Usable()) return Lost("prepare");
  auto r = Finish(PQsendPrepare(conn, name.c_str(), sql.c_str(), params, nullptr), "prepare");
  if (!r) return r.error();
  return {};
}

support::Error PgSession::Lost(std::string_view what) const {
  return support::MakeError(Errc::Io, std::string(what) + ": the connection to the " + label + " was lost");
}

support::Error PgSession::Failure(const PGresult* result, std::string_view what) const {
  if (!Usable()) return Lost(what);
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  std::string message = std::string(what) + ": " + Trimmed(result ? PQresultErrorMessage(result) : PQerrorMessage(conn));
  if (StartsWith(state, "55P03") || StartsWith(state, "40P01") || StartsWith(state, "40001"))
    return support::MakeError(Errc::Busy, std::string(what) + ": the " + label +
                                              " is busy: another connection kept its write lock longer than the writer wait of " +
                                              Ms(limits.writerWait));
  if (StartsWith(state, "57014"))
    return support::MakeError(Errc::Timeout, message + " (the " + label + " ends a statement after " +
                                                 Ms(ServerStatementLimit()) + ")");
  Errc code = Errc::Io;
  if (StartsWith(state, "23")) code = Errc::Conflict;
  else if (StartsWith(state, "25006") || StartsWith(state, "42501")) code = Errc::AccessDenied;
  else if (StartsWith(state, "08") || StartsWith(state, "57P")) return Lost(what);
  return support::MakeError(code, message);
}

void PgSession::Close() {
  if (conn) PQfinish(conn);
  conn = nullptr;
  active = nullptr;
  drainActive = nullptr;
}

}  // namespace store
