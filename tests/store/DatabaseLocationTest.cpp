// The practice database's location: which URIs a root may keep, and how one
// is shown.
#include <gtest/gtest.h>

#include "store/PracticeStore.h"

namespace {

TEST(DatabaseLocation, EverySecretParameterIsRefusedAndFilePathsAreTaken) {
  const struct {
    const char* uri;
    const char* secret;  // what the refusal names; null: taken
  } cases[] = {
      {"postgresql://mox:geheim@db.praxis/praxis", "holds a password (password); the workstation root keeps no "
                                                   "password: give it in ~/.pgpass"},
      {"postgresql:///praxis?host=/tmp&password=geheim", "(password)"},
      {"postgresql://mox@db.praxis/praxis?sslmode=verify-full&sslpassword=geheim", "(sslpassword)"},
      {"postgresql://mox@db.praxis/praxis?ssl%70assword=geheim", "(sslpassword)"},
      {"postgresql://mox:ge?heim@db.praxis/praxis", "(password)"},
      {"postgresql://mox:ge/heim@db.praxis/praxis", "'@' behind the host"},
      {"postgres://mox@db.praxis/praxis?sslkey=/etc/mox/client.key&sslcert=/etc/mox/client.crt", nullptr},
      {"postgresql://mox@db.praxis/praxis?passfile=/etc/mox/pgpass", nullptr},
      {"postgresql://mox@db.praxis:5433/praxis?sslmode=require", nullptr},
  };
  for (const auto& c : cases) {
    auto st = store::CheckDatabaseLocation(c.uri);
    if (!c.secret) {
      EXPECT_TRUE(st.ok()) << c.uri << ": " << st.error().message;
      continue;
    }
    ASSERT_FALSE(st.ok()) << c.uri;
    EXPECT_NE(st.error().message.find(c.secret), std::string::npos) << st.error().message;
    EXPECT_EQ(st.error().message.find("geheim"), std::string::npos) << st.error().message;
  }
}

TEST(DatabaseLocation, ShownWithoutItsSecrets) {
  const struct {
    const char* uri;
    const char* shown;
  } cases[] = {
      {"postgresql://mox:ge/heim@db/praxis", "postgresql://mox:***@db/praxis"},
      {"postgresql://mox:ge?heim@db/praxis?sslmode=require", "postgresql://mox:***@db/praxis?sslmode=require"},
      {"postgresql://mox:geheim@db/praxis", "postgresql://mox:***@db/praxis"},
      {"postgresql://mox@db/praxis?sslmode=require&sslpassword=geheim&password=g%26h",
       "postgresql://mox@db/praxis?sslmode=require&sslpassword=***&password=***"},
      {"postgresql://mox@db/praxis?ssl%70assword=%zz", "postgresql://mox@db/praxis?ssl%70assword=***"},
      {"postgresql://mox@db/praxis?sslkey=/k&passfile=/p", "postgresql://mox@db/praxis?sslkey=/k&passfile=/p"},
      {"postgresql://db/praxis?", "postgresql://db/praxis?"},
      {"sqlite", "sqlite"},
  };
  for (const auto& c : cases) EXPECT_EQ(store::DisplayedDatabaseLocation(c.uri), c.shown) << c.uri;
  EXPECT_EQ(store::DisplayedDatabaseLocation("host=db password=geheim").find("geheim"), std::string::npos);
}

}  // namespace
