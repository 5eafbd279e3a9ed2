#include "testkit/PracticeDb.h"

#include "host/records/KtDatabase.h"

namespace testkit {

void PracticeDbRoot::SetUp() {
  TestRoot::SetUp();
  auto st = host::OpenPracticeDatabase();
  ASSERT_TRUE(st.ok()) << st.error().message;
}

void PracticeDbRoot::TearDown() {
  host::ClosePracticeDatabase();
  TestRoot::TearDown();
}

}  // namespace testkit
