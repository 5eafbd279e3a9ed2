#include "store/PostgresSession.h"

#include <cstring>

namespace store {
namespace {

using support::Errc;

void IgnoreNotice(void*, const char*) {}

bool StartsWith(const char* text, const char* prefix) {
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

std::string Trimmed(const char* text) {
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

support::Result<std::shared_ptr<PgSession>> PgSession::Connect(const std::string& uri, bool readOnly,
                                                                std::chrono::milliseconds writerWait) {
  // The text of the records is CP1252; the server converts it for its own encoding.
  const char* keys[] = {"dbname", "client_encoding", "fallback_application_name", nullptr};
  const char* values[] = {uri.c_str(), "WIN1252", "moxfremd", nullptr};
  auto s = std::make_shared<PgSession>();
  s->conn = PQconnectdbParams(keys, values, 1);
  s->readOnly = readOnly;
  s->writerWait = writerWait;
  if (!s->conn) return support::MakeError(Errc::Io, "open PostgreSQL database: out of memory");
  if (PQstatus(s->conn) != CONNECTION_OK)
    return support::MakeError(Errc::Io, "open PostgreSQL database: " + Trimmed(PQerrorMessage(s->conn)));
  if (auto st = s->Setup(); !st) return st.error();
  return s;
}

support::Status PgSession::Setup() {
  PQsetNoticeProcessor(conn, IgnoreNotice, nullptr);
  const char* host = PQhost(conn);
  label = std::string("database ") + PQdb(conn) + " on " + (host ? host : "") + ":" + PQport(conn);
  // lock_timeout: how long a change waits for the write lock or a row;
  // read-only connections refuse every change on the server.
  return Params("SELECT set_config('lock_timeout', $1, false), set_config('default_transaction_read_only', $2, false)",
                {std::to_string(writerWait.count()), readOnly ? "on" : "off"}, "session settings");
}

support::Status PgSession::Ready() {
  if (!conn) return support::MakeError(Errc::Io, "the PostgreSQL connection is closed");
  if (active && drainActive) drainActive();
  if (PQstatus(conn) == CONNECTION_OK) return {};
  if (depth > 0) return Lost("statement");
  PQreset(conn);
  if (PQstatus(conn) != CONNECTION_OK) return Lost("reconnect");
  ++generation;
  return Setup();
}

support::Status PgSession::Simple(const std::string& sql, std::string_view what) {
  if (!conn) return Lost(what);
  PgResult r(PQexec(conn, sql.c_str()));
  ExecStatusType st = PQresultStatus(r.get());
  if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) return Failure(r.get(), what);
  return {};
}

support::Status PgSession::Params(const char* sql, const std::vector<std::string>& values, std::string_view what) {
  if (!conn) return Lost(what);
  std::vector<const char*> v;
  for (const auto& s : values) v.push_back(s.c_str());
  PgResult r(PQexecParams(conn, sql, static_cast<int>(v.size()), nullptr, v.data(), nullptr, nullptr, 0));
  ExecStatusType st = PQresultStatus(r.get());
  if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) return Failure(r.get(), what);
  return {};
}

support::Status PgSession::PrepareNamed(const std::string& name, const std::string& sql, int params) {
  PgResult r(PQprepare(conn, name.c_str(), sql.c_str(), params, nullptr));
  if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) return Failure(r.get(), "prepare");
  return {};
}

support::Error PgSession::Lost(std::string_view what) const {
  return support::MakeError(Errc::Io, std::string(what) + ": the connection to the " + label + " was lost");
}

support::Error PgSession::Failure(const PGresult* result, std::string_view what) const {
  if (!conn || PQstatus(conn) != CONNECTION_OK) return Lost(what);
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  std::string message = std::string(what) + ": " + Trimmed(result ? PQresultErrorMessage(result) : PQerrorMessage(conn));
  if (StartsWith(state, "55P03") || StartsWith(state, "40P01") || StartsWith(state, "40001"))
    return support::MakeError(Errc::Busy, std::string(what) + ": the " + label +
                                              " is busy: another connection kept its write lock longer than the writer wait of " +
                                              std::to_string(writerWait.count()) + " ms");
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
