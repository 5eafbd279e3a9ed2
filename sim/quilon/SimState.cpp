/*
 * Keeps the simulator's state in one SQLite database file. Open must succeed before the other
 * methods are used: it sets the busy timeout and journal mode, refuses a file of another schema
 * version, creates missing tables and stamps the version. Query, Exec and First bind every
 * parameter as text through Prepare and hold m_dbMutex while a statement runs, so calls from
 * several threads take turns. Rows come back as text keyed by column name. Meta and SetMeta keep
 * single values, such as the relay's host id, in the meta table.
 */
#include "SimState.h"

#include <sqlite3.h>

namespace quilonsim {
namespace {

// Version 2: patients with their master data, per-institution
// identification, remote patients, physicians, settings, matching requests.
constexpr int kSchemaVersion = 2;
// Every statement uses IF NOT EXISTS, so running the schema on a file of the current version
// leaves its tables and rows untouched; invoice and location key on institution plus id, so the
// same id may recur per institution.
const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS institution(uid TEXT PRIMARY KEY, number TEXT NOT NULL, practiceid TEXT NOT NULL,
  superpin TEXT NOT NULL, status TEXT NOT NULL, activated TEXT NOT NULL DEFAULT 'false',
  pending INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS feature(uid TEXT NOT NULL, featureid TEXT NOT NULL, status TEXT NOT NULL,
  active TEXT NOT NULL, PRIMARY KEY(uid, featureid));
CREATE TABLE IF NOT EXISTS prouser(id TEXT PRIMARY KEY, uid TEXT NOT NULL, username TEXT NOT NULL,
  accounttype TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS patient(uid TEXT PRIMARY KEY, institution TEXT NOT NULL, patnr TEXT NOT NULL,
  number TEXT NOT NULL, status TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS patientfeature(patient TEXT NOT NULL, featureid TEXT NOT NULL, status TEXT NOT NULL,
  PRIMARY KEY(patient, featureid));
CREATE TABLE IF NOT EXISTS identification(institution TEXT NOT NULL, patient TEXT NOT NULL,
  PRIMARY KEY(institution, patient));
CREATE TABLE IF NOT EXISTS remotepatient(institution TEXT NOT NULL, aisid TEXT NOT NULL, syncstatus TEXT NOT NULL,
  notification TEXT NOT NULL, data TEXT NOT NULL, PRIMARY KEY(institution, aisid));
CREATE TABLE IF NOT EXISTS physician(institution TEXT NOT NULL, id TEXT NOT NULL, name TEXT NOT NULL,
  treating TEXT NOT NULL, PRIMARY KEY(institution, id));
CREATE TABLE IF NOT EXISTS setting(institution TEXT NOT NULL, name TEXT NOT NULL, value TEXT NOT NULL,
  PRIMARY KEY(institution, name));
CREATE TABLE IF NOT EXISTS finished(institution TEXT NOT NULL, method TEXT NOT NULL, PRIMARY KEY(institution, method));
CREATE TABLE IF NOT EXISTS appointment(id TEXT PRIMARY KEY, institution TEXT NOT NULL, patient TEXT NOT NULL,
  start TEXT NOT NULL, end TEXT NOT NULL, location TEXT NOT NULL, room TEXT NOT NULL, title TEXT NOT NULL,
  waitingstate TEXT NOT NULL DEFAULT '', waitinglist TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS room(id TEXT PRIMARY KEY, institution TEXT NOT NULL, name TEXT NOT NULL,
  type TEXT NOT NULL, location TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS location(id TEXT NOT NULL, institution TEXT NOT NULL, name TEXT NOT NULL,
  shortcut TEXT NOT NULL DEFAULT '', city TEXT NOT NULL DEFAULT '', street TEXT NOT NULL DEFAULT '',
  housenumber TEXT NOT NULL DEFAULT '', main TEXT NOT NULL DEFAULT 'false', PRIMARY KEY(institution, id));
CREATE TABLE IF NOT EXISTS document(id TEXT PRIMARY KEY, institution TEXT NOT NULL, patient TEXT NOT NULL,
  name TEXT NOT NULL, description TEXT NOT NULL, comment TEXT NOT NULL, date TEXT NOT NULL, path TEXT NOT NULL,
  datarecordid TEXT NOT NULL, sharedby TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS matching(id TEXT PRIMARY KEY, institution TEXT NOT NULL, patient TEXT NOT NULL,
  data TEXT NOT NULL, state TEXT NOT NULL, context TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS invoice(id TEXT NOT NULL, institution TEXT NOT NULL, patient TEXT NOT NULL,
  type TEXT NOT NULL, status TEXT NOT NULL, total TEXT NOT NULL, PRIMARY KEY(institution, id));
)";

}  // namespace

bool State::Open(const std::string& file, std::string& error) {
  // sqlite3_open normally leaves a handle even when it fails, and the message is read from it; the
  // destructor closes that handle.
  if (sqlite3_open(file.c_str(), &m_db) != SQLITE_OK) return error = sqlite3_errmsg(m_db), false;
  // Waits up to five seconds for a lock held by another connection before a statement fails as
  // busy.
  sqlite3_busy_timeout(m_db, 5000);
  Exec("PRAGMA journal_mode = WAL");  // a simulator's state: no sync per command
  Exec("PRAGMA synchronous = NORMAL");
  // A file without tables is new and accepted whatever its user_version; one with tables must
  // carry kSchemaVersion, so a file stamped 1 is refused.
  auto version = First("PRAGMA user_version");
  auto tables = First("SELECT COUNT(*) AS n FROM sqlite_master WHERE type = 'table'");
  if (version && tables && (*tables)["n"] != "0" && (*version)["user_version"] != std::to_string(kSchemaVersion))
    return error = "the file is of another simulator version (remove it to start afresh)", false;
  char* message = nullptr;
  // sqlite3_exec runs the whole multi-statement schema; its message is allocated by SQLite and
  // released here.
  if (sqlite3_exec(m_db, kSchema, nullptr, nullptr, &message) != SQLITE_OK) {
    error = message ? message : "schema";
    sqlite3_free(message);
    return false;
  }
  // Open's result is that of stamping the version.
  return Exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
}

// sqlite3_close on a null handle does nothing.
State::~State() { sqlite3_close(m_db); }

// The statement with its parameters bound; null when it does not prepare.
static sqlite3_stmt* Prepare(sqlite3* db, const std::string& sql, const std::vector<std::string>& params) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return nullptr;
  // Values bind to placeholders 1, 2, … in order; SQLITE_TRANSIENT makes SQLite copy each one, so
  // the strings need not outlive the call.
  for (std::size_t i = 0; i < params.size(); ++i)
    sqlite3_bind_text(stmt, static_cast<int>(i + 1), params[i].c_str(), -1, SQLITE_TRANSIENT);
  return stmt;
}

std::vector<Row> State::Query(const std::string& sql, const std::vector<std::string>& params) {
  // The lock spans prepare, step and finalize; First calls Query and so takes it there.
  std::lock_guard lock(m_dbMutex);
  std::vector<Row> rows;
  sqlite3_stmt* stmt = Prepare(m_db, sql, params);
  // A statement that fails to prepare yields no rows, the same as an empty result.
  if (!stmt) return rows;
  // Stops at the first step that is not a row, whether the statement is done or failed.
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    Row row;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      // NULL values read as empty strings and numbers as their text, e.g. COUNT(*) AS n gives "2"
      // under key "n".
      const unsigned char* text = sqlite3_column_text(stmt, c);
      row[sqlite3_column_name(stmt, c)] = text ? reinterpret_cast<const char*>(text) : "";
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(stmt);
  return rows;
}

bool State::Exec(const std::string& sql, const std::vector<std::string>& params) {
  std::lock_guard lock(m_dbMutex);
  sqlite3_stmt* stmt = Prepare(m_db, sql, params);
  if (!stmt) return false;
  // Steps once and reports true only on SQLITE_DONE, so a statement that returns a row reports
  // false.
  int rc = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE;
}

std::optional<Row> State::First(const std::string& sql, const std::vector<std::string>& params) {
  auto rows = Query(sql, params);
  // The whole result is read and all rows after the first are dropped.
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

std::string State::Meta(const std::string& key) {
  auto row = First("SELECT value FROM meta WHERE key = ?", {key});
  // An unknown key reads as an empty string.
  return row ? (*row)["value"] : std::string();
}

void State::SetMeta(const std::string& key, const std::string& value) {
  // The upsert writes a new key or overwrites an existing key's value in one statement.
  Exec("INSERT INTO meta(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
       {key, value});
}

}  // namespace quilonsim
