// `moxfremd doctor` on a workstation of a PostgreSQL practice database: the
// database checks reach the server, and name it when it cannot be reached.
#include <gtest/gtest.h>

#include "store/PracticeStore.h"
#include "testkit/CliRun.h"
#include "testkit/PracticeDb.h"
#include "testkit/TestRoot.h"
#include "testkit/TextLines.h"

namespace {

class PgDoctor : public testkit::TestRoot {
 protected:
  void SetUp() override {
    if (!testkit::OnPostgres()) GTEST_SKIP() << "runs in the PostgreSQL pass (MOXFREMD_TEST_PG)";
    TestRoot::SetUp();
  }
  std::vector<std::string> DatabaseLines() {
    std::vector<std::string> out;
    for (const auto& l : testkit::Lines(testkit::RunCli(Root(), "doctor").out))
      if (l.find(" database schema: ") != std::string::npos || l.find(" database integrity: ") != std::string::npos)
        out.push_back(l);
    return out;
  }
};

TEST_F(PgDoctor, DatabaseChecksReachTheServerOrSayItCannotBeReached) {
  const std::string url = testkit::FreshDatabaseLocation();
  ASSERT_EQ(testkit::RunCli(Root(), "init --database '" + url + "'").rc, 0);
  auto lines = DatabaseLines();
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& l : lines) EXPECT_EQ(l.rfind("OK ", 0), 0u) << l;

  // A server that is not there: nothing listens on port 1.
  ASSERT_TRUE(store::SetPracticeDatabaseLocation("postgresql://127.0.0.1:1/practice?connect_timeout=2").ok());
  lines = DatabaseLines();
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& l : lines) {
    EXPECT_EQ(l.rfind("FAIL ", 0), 0u) << l;
    EXPECT_NE(l.find("cannot open the practice database"), std::string::npos) << l;
  }
}

}  // namespace
