/*
 * Chooses where each test's practice database lives. Without MOXFREMD_TEST_PG it is SQLite. With
 * it, the admin URI is read from the named file, one database is created per test process and a
 * new schema per call to FreshDatabaseLocation. PracticeDbRoot sets that location before opening
 * the practice database and closes it before the root folder goes away.
 */
#include "testkit/PracticeDb.h"

#include <unistd.h>

#include <cstdlib>
#include <random>

#include "compat/posix/AtomicFile.h"
#include "host/records/KtDatabase.h"
#include "store/PracticeStore.h"

namespace testkit {
namespace {

// The URI of another database of the same cluster.
std::string WithDatabase(const std::string& uri, const std::string& name) {
  const std::string admin = "/postgres?";
  size_t at = uri.find(admin);
  if (at == std::string::npos) return uri;
  // "…/postgres?sslmode=x" with name mox_1_2 becomes "…/mox_1_2?sslmode=x"; a URI without
  // "/postgres?" is returned unchanged.
  return uri.substr(0, at) + "/" + name + "?" + uri.substr(at + admin.size());
}

// This process's database, made at the first call.
const std::string& ProcessDatabaseUri() {
  // The lambda runs once per process, so the database is created once; a failure leaves an empty
  // URI for every later call.
  static const std::string uri = [] {
    // The process id and a random number keep parallel test programs from choosing the same
    // database name.
    std::string name = "mox_" + std::to_string(getpid()) + "_" + std::to_string(std::random_device{}() % 100000);
    auto admin = store::OpenPostgres(PostgresAdminUri(), store::OpenMode::ReadWrite);
    if (!admin) return std::string();
    if (!(*admin)->ExecScript("CREATE DATABASE " + name)) return std::string();
    return WithDatabase(PostgresAdminUri(), name);
  }();
  return uri;
}

}  // namespace

bool OnPostgres() { return std::getenv("MOXFREMD_TEST_PG") != nullptr; }

std::string PostgresAdminUri() {
  const char* file = std::getenv("MOXFREMD_TEST_PG");
  if (!file) return {};
  auto bytes = compat::posix::ReadWholeFile(file, 4096);
  if (!bytes) return {};
  // Only the file's first line is used as the URI.
  return bytes->substr(0, bytes->find('\n'));
}

std::string FreshDatabaseLocation() {
  if (!OnPostgres()) return store::kSqliteLocation;
  static int counter = 0;
  const std::string& base = ProcessDatabaseUri();
  // EXPECT rather than ASSERT: the test is marked failed but a location is still returned.
  EXPECT_FALSE(base.empty()) << "no test database in the PostgreSQL cluster named by MOXFREMD_TEST_PG";
  // Counts per process: the first call gets schema t1, the next t2.
  std::string schema = "t" + std::to_string(++counter);
  auto conn = store::OpenPostgres(base, store::OpenMode::ReadWrite);
  EXPECT_TRUE(conn.ok()) << conn.error().message;
  if (conn) {
    EXPECT_TRUE((*conn)->ExecScript("CREATE SCHEMA " + schema).ok());
  }
  // "%3D" is an encoded '=', and the leading '&' joins the query that WithDatabase kept after '?',
  // so connections start with search_path set to this schema.
  return base + "&options=-csearch_path%3D" + schema;
}

void PracticeDbRoot::SetUp() {
  TestRoot::SetUp();
  if (OnPostgres()) {
    // The location has to be set before the database is opened below.
    auto st = store::SetPracticeDatabaseLocation(FreshDatabaseLocation());
    ASSERT_TRUE(st.ok()) << st.error().message;
  }
  auto st = host::OpenPracticeDatabase();
  ASSERT_TRUE(st.ok()) << st.error().message;
}

void PracticeDbRoot::TearDown() {
  // Closes the database before TestRoot removes the root folder.
  host::ClosePracticeDatabase();
  TestRoot::TearDown();
}

}  // namespace testkit
