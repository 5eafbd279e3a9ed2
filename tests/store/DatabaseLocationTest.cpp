// The practice database's location: which URIs a root may keep, and how one
// is shown.
#include <gtest/gtest.h>

#include "store/PracticeStore.h"

namespace {

TEST(DatabaseLocation, SqliteOrAPostgresUriWithoutAnySecret) {
  const struct {
    const char* location;
    const char* refusal;  // a part of the refusal; null: taken
  } cases[] = {
      {"sqlite", nullptr},
      {"postgresql:///praxis?host=/run/postgresql&port=5433", nullptr},
      {"postgres://mox@db.praxis.local/praxis", nullptr},
      {"postgresql://mox@db.praxis:5433/praxis?sslmode=require", nullptr},
      // Paths to files that hold secrets are no secrets.
      {"postgres://mox@db.praxis/praxis?sslkey=/etc/mox/client.key&sslcert=/etc/mox/client.crt", nullptr},
      {"postgresql://mox@db.praxis/praxis?passfile=/etc/mox/pgpass", nullptr},
      {"postgresql://mox:geheim@db/praxis",
       "holds a password (password); the workstation root keeps no password: give it in ~/.pgpass"},
      {"postgresql:///praxis?password=geheim", "holds a password (password)"},
      {"postgresql://mox@db.praxis/praxis?sslmode=verify-full&sslpassword=geheim", "holds a password (sslpassword)"},
      {"postgresql://mox@db.praxis/praxis?ssl%70assword=geheim", "holds a password (sslpassword)"},
      {"postgresql://mox:ge?heim@db.praxis/praxis", "holds a password (password)"},
      {"postgresql://mox:ge/heim@db.praxis/praxis", "an '@' behind the host"},
      {"postgresql://db/praxis?nosuchoption=1", "not valid"},
      {"mysql://db/praxis", "must be 'sqlite' or a PostgreSQL URI"},
      {"", "must be 'sqlite' or a PostgreSQL URI"},
  };
  for (const auto& c : cases) {
    auto st = store::CheckDatabaseLocation(c.location);
    EXPECT_EQ(st.ok(), c.refusal == nullptr) << c.location;
    if (st.ok() || !c.refusal) continue;
    EXPECT_NE(st.error().message.find(c.refusal), std::string::npos) << st.error().message;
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
      {"postgresql://mox@db/praxis?ssl%70assword=s%2F1", "postgresql://mox@db/praxis?ssl%70assword=***"},
      {"postgresql://db/praxis?user=a%40b&password=x", "postgresql://db/praxis?user=a%40b&password=***"},
      {"postgresql://mox:a/b?c@db/praxis", "(not a valid PostgreSQL URI, not shown)"},
      {"postgresql://mox@db/praxis?sslkey=/k&passfile=/p", "postgresql://mox@db/praxis?sslkey=/k&passfile=/p"},
      {"postgresql://db/praxis?", "postgresql://db/praxis?"},
      {"sqlite", "sqlite"},
  };
  for (const auto& c : cases) EXPECT_EQ(store::DisplayedDatabaseLocation(c.uri), c.shown) << c.uri;
  EXPECT_EQ(store::DisplayedDatabaseLocation("host=db password=geheim").find("geheim"), std::string::npos);
}

}  // namespace
