// Fixture with a fresh workstation root and its practice database open on
// dbDatabase / dbDatabaseRO (closed again after the test).
#pragma once
#include "testkit/TestRoot.h"

namespace testkit {

class PracticeDbRoot : public TestRoot {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace testkit
