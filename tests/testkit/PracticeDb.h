// Fixture with a fresh workstation root and its practice database open on
// dbDatabase / dbDatabaseRO (closed again after the test).
//
// The store, record and file tests run on both backends: ctest runs their
// programs a second time with MOXFREMD_TEST_PG naming the URI file of a
// throwaway PostgreSQL cluster (scripts/pg-cluster, the ctest fixture "pg").
// Then each test process has its own database in that cluster and each test
// its own schema in it.
#pragma once
#include <memory>
#include <string>

#include "store/Sql.h"
#include "testkit/TestRoot.h"

namespace testkit {

// Whether this run of the tests is the one on PostgreSQL.
bool OnPostgres();
// The superuser URI of the test cluster (empty when not OnPostgres).
std::string PostgresAdminUri();
// A new, empty PostgreSQL database location (a schema of its own in this
// process's database); "sqlite" when not OnPostgres.
std::string FreshDatabaseLocation();

class PracticeDbRoot : public TestRoot {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace testkit
