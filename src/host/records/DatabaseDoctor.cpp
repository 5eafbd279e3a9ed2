// `moxfremd doctor`: the practice database reachable, at this program's
// schema, its integrity check clean, and the connection settings readable.
// Every check opens the database read-only as the host does, so doctor never
// creates or migrates it.
#include <memory>
#include <vector>

#include "compat/Doctor.h"
#include "host/records/KtDatabase.h"
#include "store/Migrations.h"
#include "store/PracticeStore.h"

namespace host {
namespace {

using compat::DoctorFail;
using compat::DoctorFinding;
using compat::DoctorOk;
using compat::DoctorWarn;

constexpr const char* kInitFix = "run 'moxfremd init' (or 'moxfremd init --database URL') on this root";

// A SQLite root is shown by its file path; any other location is shown in its displayed form.
std::string Where() {
  const std::string location = store::PracticeDatabaseLocation();
  return location == store::kSqliteLocation ? compat::DoctorText(store::PracticeDatabasePath().string())
                                            : store::DisplayedDatabaseLocation(location);
}

// The read-only connection, or the finding why there is none.
support::Result<std::unique_ptr<store::Connection>> Open(DoctorFinding& why) {
  // The presence check runs first, so a root without a database gets the init hint instead of an
  // open error.
  if (!store::PracticeDatabasePresent()) {
    why = DoctorFail("the root has no practice database", kInitFix);
    return support::MakeError(support::Errc::NotFound, why.found);
  }
  // Uses the same session limits as the host, so time-outs here match a real session.
  auto conn = store::OpenPracticeStore(store::OpenMode::ReadOnly, PracticeDatabaseLimits());
  if (!conn)
    why = DoctorFail("cannot open the practice database " + Where() + ": " + compat::DoctorText(conn.error().message),
                     "check that the database server runs and that practice.url names it");
  return conn;
}

std::vector<DoctorFinding> CheckSchema() {
  DoctorFinding why;
  auto conn = Open(why);
  if (!conn) return {why};
  auto version = store::SchemaVersion(**conn);
  if (!version) return {DoctorFail("cannot read the schema version of " + Where() + ": " + compat::DoctorText(version.error().message), kInitFix)};
  // This program's schema is the number of the last registered migration.
  const int newest = store::RegisteredMigrations().back().number;
  const std::string text = "schema " + std::to_string(*version) + " of " + std::to_string(newest);
  // For example, schema 12 of 14 only warns and asks for a migration, while 15 of 14 fails because
  // this program cannot use that database.
  if (*version < newest) return {DoctorWarn(Where() + " has " + text, "run 'moxfremd db migrate'")};
  if (*version > newest)
    return {DoctorFail(Where() + " has " + text + ": it is newer than this program", "install the suite's newer version on this workstation")};
  return {DoctorOk(Where() + " has " + text)};
}

std::vector<DoctorFinding> CheckIntegrity() {
  DoctorFinding why;
  auto conn = Open(why);
  if (!conn) return {why};
  // PostgreSQL has no page check to run here, so a plain round trip only proves that the server
  // answers.
  if ((*conn)->Dialect() == store::Dialect::Postgres) {
    auto rows = store::Query(**conn, "SELECT 1");
    if (!rows) return {DoctorFail(Where() + " does not answer: " + compat::DoctorText(rows.error().message), "check the database server")};
    return {DoctorOk(Where() + " answers (PostgreSQL checks its pages itself)")};
  }
  auto rows = store::Query(**conn, "PRAGMA quick_check");
  if (!rows) return {DoctorFail("the integrity check of " + Where() + " could not run: " + compat::DoctorText(rows.error().message),
                                "restore the practice database from a backup")};
  // A clean database answers quick_check with exactly one row holding "ok"; any other answer has
  // one row per problem found.
  if (rows->size() == 1 && !rows->front().empty() && store::ValueText(rows->front().front()) == "ok")
    return {DoctorOk(Where() + ": integrity check clean")};
  // Only the first problem is quoted, and the count reports the rest.
  const std::string first = rows->empty() || rows->front().empty() ? "no answer" : store::ValueText(rows->front().front());
  return {DoctorFail(Where() + ": integrity check found " + std::to_string(rows->size()) + " problem(s), first: " + first,
                     "stop every workstation and restore the practice database from a backup")};
}

std::vector<DoctorFinding> CheckSettings() {
  std::vector<DoctorFinding> out;
  // Each of the four connection settings is checked on its own, so every unreadable one gets its
  // own warning.
  for (const MoxMachineNumber* s : {&kDbWriterWaitMs, &kDbConnectTimeoutS, &kDbStatementTimeoutMs, &kDbKeepaliveS})
    if (auto problem = MoxMachineNumberProblem(*s); !problem.empty())
      out.push_back(DoctorWarn(problem, std::string("correct ") + s->name + " in [Workstation] of C:\\Mox\\Workstation.ini"));
  // The single OK finding appears only when no setting warned, and it quotes the effective writer
  // wait.
  if (out.empty()) out.push_back(DoctorOk("connection limits readable (writer wait " +
                                          std::to_string(PracticeDatabaseLimits().writerWait.count()) + " ms)"));
  return out;
}

// The three checks are registered under the "database" group by these namespace-scope objects.
const compat::DoctorCheckRegistrar g_schema("database", "schema", CheckSchema);
const compat::DoctorCheckRegistrar g_integrity("database", "integrity", CheckIntegrity);
const compat::DoctorCheckRegistrar g_settings("database", "settings", CheckSettings);

}  // namespace
}  // namespace host
