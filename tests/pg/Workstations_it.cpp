// Several workstation roots on one PostgreSQL practice database: writers at
// once, a connection lost in a write, and a practice moved from SQLite.
// Runs only in the PostgreSQL pass of the tests (ctest's pg fixture).
#include <unistd.h>

#include <chrono>
#include <set>

#include "host/Paths.h"
#include "host/dbfiles/DBFiles.h"
#include "host/records/KtDatabase.h"
#include "host/records/Workstations.h"
#include "host/records/ZPat.h"
#include "moxfremd/EplanAntrag.h"
#include "store/PracticeStore.h"
#include "testkit/Children.h"
#include "testkit/CliRun.h"
#include "testkit/PracticeDb.h"

namespace {

namespace fs = std::filesystem;

class PgWorkstations : public testkit::TestRoot {
 protected:
  // Skipped outside the PostgreSQL pass; each test gets a fresh, empty database location.
  void SetUp() override {
    if (!testkit::OnPostgres()) GTEST_SKIP() << "runs in the PostgreSQL pass (MOXFREMD_TEST_PG)";
    TestRoot::SetUp();
    m_url = testkit::FreshDatabaseLocation();
  }
  void TearDown() override {
    host::ClosePracticeDatabase();
    TestRoot::TearDown();
  }
  // Makes `root` a workstation of the shared database; returns its number.
  int Join(const fs::path& root) {
    // ScopedServices points every call in this scope at `root`. On failure, Join returns 0 after
    // recording the error, so the caller's ASSERT_EQ on the number fails too.
    compat::Services s;
    s.root = root;
    compat::ScopedServices scope(s);
    EXPECT_TRUE(store::SetPracticeDatabaseLocation(m_url).ok());
    auto conn = store::OpenPracticeStore(store::OpenMode::ReadWrite);
    EXPECT_TRUE(conn.ok()) << conn.error().message;
    if (!conn) return 0;
    auto number = host::RegisterWorkstation(**conn);
    EXPECT_TRUE(number.ok()) << number.error().message;
    return number ? *number : 0;
  }
  std::string m_url;
};

// Each writer does 300 rounds, giving 600 files and 600 history lines in total.
constexpr int kWrites = 300;

// One workstation's writer: a file and a new EBZ history line of one plan each time.
int Writer(const fs::path& root, int workstation) {
  // Its return value becomes the child's exit code: 90 if the database cannot be opened, 1 if any
  // of the 600 writes failed, and 0 otherwise. Failures are counted rather than stopping at the
  // first one.
  compat::Services s;
  s.root = root;
  compat::ScopedServices scope(s);
  if (!host::OpenPracticeDatabase({host::WorkstationNumber(), 1})) return 90;
  int failures = 0;
  for (int i = 0; i < kWrites; ++i) {
    // The file name holds both the workstation and the index, so the two writers never write the
    // same file.
    std::string name = GetMoxDataPath() + "Last\\W" + std::to_string(workstation) + "-" + std::to_string(i) + ".txt";
    if (!host::dbfiles::Write(name, "Zeile " + std::to_string(i))) ++failures;
    CEBZStatusline line;
    line.m_sArt = "2";
    line.m_sBezug = std::to_string(workstation);
    // Both writers add lines to the same plan, "  1001" / "  1", so they compete for that plan's
    // running numbers.
    if (!CEplanAntrag::CreateOrUpdateEBZentry("  1001", "  1", line)) ++failures;
  }
  return failures == 0 ? 0 : 1;
}

TEST_F(PgWorkstations, TwoRootsWritingAtOnceLoseNothingAndNeverShareARunningNumber) {
  testkit::TempDir second;
  // Numbers are handed out in join order: the first root gets 1 and the second gets 2.
  ASSERT_EQ(Join(Root()), 1);
  ASSERT_EQ(Join(second.path()), 2);

  pid_t children[2];
  const fs::path roots[2] = {Root(), second.path()};
  for (int w = 0; w < 2; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // _exit keeps the child out of the parent's teardown; the child's only output is Writer's
    // code.
    if (pid == 0) _exit(Writer(roots[w], w + 1));
    children[w] = pid;
  }
  const auto deadline = std::chrono::steady_clock::now() + testkit::kTestDeadline;
  for (pid_t pid : children) EXPECT_EQ(testkit::WaitForChild(pid, deadline), 0) << "writer " << pid;

  ASSERT_TRUE(host::OpenPracticeDatabase().ok());
  std::vector<CEBZStatusline> lines;
  // This read happens in the parent, after both children have ended, on its own connection.
  CEplanAntrag::DoReadEBZ("  1001", "  1", lines);
  ASSERT_EQ(lines.size(), 2u * kWrites);
  std::set<std::string> numbers;
  int byFirst = 0;
  for (const auto& l : lines) {
    numbers.insert(l.m_sLfdNr);
    byFirst += l.m_sBezug == "1";
  }
  // Six hundred distinct running numbers among 600 lines means no number was given out twice.
  EXPECT_EQ(numbers.size(), 2u * kWrites) << "a running number was handed out twice";
  EXPECT_EQ(byFirst, kWrites);
  // Every one of the 600 uniquely named files must be listed.
  auto files = host::dbfiles::List(GetMoxDataPath() + "Last", "*");
  ASSERT_TRUE(files.ok());
  EXPECT_EQ(files->size(), 2u * kWrites);
}

TEST_F(PgWorkstations, AConnectionLostInAWriteLeavesNoHalfRecordAndReportsTheFailure) {
  ASSERT_TRUE(store::SetPracticeDatabaseLocation(m_url).ok());
  ASSERT_TRUE(host::OpenPracticeDatabase().ok());
  // The server ends the connection while the address row of a patient goes in.
  ASSERT_TRUE(dbDatabase.Connection()
                  ->ExecScript("CREATE FUNCTION cut() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                               "PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NEW; END $$;"
                               "CREATE TRIGGER cut BEFORE INSERT ON adr FOR EACH ROW WHEN (NEW.AdrNr = 'CUT') "
                               "EXECUTE FUNCTION cut();")
                  .ok());
  CZPatAdr cut;
  cut.m_PatNr = "    77";
  cut.m_AdrNr = "CUT";
  cut.m_Name = "Abbruch";
  // The write reports an I/O error, and its message says the connection was lost.
  EXPECT_EQ(cut.Write("a"), kKtIoError);
  EXPECT_NE(cut.LastError().find("lost"), std::string::npos) << cut.LastError();

  // A separate connection checks that no pat row for patient 77 remained from the interrupted
  // write.
  auto other = store::OpenPracticeStore(store::OpenMode::ReadOnly);
  ASSERT_TRUE(other.ok());
  auto rows = store::Query(**other, "SELECT count(*) FROM pat WHERE PatNr = ?", {std::string("    77")});
  ASSERT_TRUE(rows.ok());
  EXPECT_EQ(store::ValueInt((*rows)[0][0]), 0) << "half a record stayed";

  // The handle connects again for the next change.
  cut.m_AdrNr = "A77";
  EXPECT_EQ(cut.Write("a"), kKtOk) << cut.LastError();
}

TEST_F(PgWorkstations, ThePracticeMovesFromSqliteAndBothRootsExportTheSame) {
  testkit::TempDir second;
  auto init = testkit::RunCli(Root(), "init --demo");
  ASSERT_EQ(init.rc, 0) << init.err;
  // A file of several chunks goes along.
  const std::string bigPath = GetMoxDataPath() + "Bilder\\gross.bin";
  // Three full chunks plus 7 bytes forces a fourth, short chunk. The pattern i*131 % 251 fills it
  // with varying bytes; for example, i = 2 gives 262 % 251 = 11.
  std::string big(3 * host::dbfiles::kChunkSize + 7, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 % 251);
  ASSERT_TRUE(host::OpenPracticeDatabase().ok());
  ASSERT_TRUE(host::dbfiles::Write(bigPath, big).ok());
  // The in-process database is closed, so the test holds no connection while the CLI copies.
  host::ClosePracticeDatabase();
  auto copy = testkit::RunCli(Root(), "db copy --to '" + m_url + "'");
  ASSERT_EQ(copy.rc, 0) << copy.err;
  EXPECT_NE(copy.out.find("\npat="), std::string::npos) << copy.out;
  EXPECT_NE(copy.out.find(" verified\n"), std::string::npos) << copy.out;
  // Copying into a database that already holds a practice is refused with exit code 1.
  auto again = testkit::RunCli(Root(), "db copy --to '" + m_url + "'");
  EXPECT_EQ(again.rc, 1);
  EXPECT_NE(again.err.find("already holds a practice"), std::string::npos) << again.err;

  // The second root joins the copied database through init and becomes workstation 2.
  ASSERT_EQ(testkit::RunCli(second.path(), "init --database '" + m_url + "'").rc, 0);
  auto status = testkit::RunCli(second.path(), "db status");
  ASSERT_EQ(status.rc, 0) << status.err;
  EXPECT_NE(status.out.find("backend=postgresql\n"), std::string::npos) << status.out;
  EXPECT_NE(status.out.find("workstation=2\n"), std::string::npos) << status.out;  // the first root is 1

  const fs::path a = Root() / "a.json", b = Root() / "b.json";
  ASSERT_EQ(testkit::RunCli(Root(), "export '" + a.string() + "'").rc, 0);
  ASSERT_EQ(testkit::RunCli(second.path(), "export '" + b.string() + "'").rc, 0);
  // Both exports are written into the first root's folder, and equal bytes mean both workstations
  // read the same practice.
  EXPECT_EQ(testkit::ReadFileBytes(a), testkit::ReadFileBytes(b));
  EXPECT_NE(copy.out.find("\ndbfilechunk="), std::string::npos) << copy.out;
  ASSERT_TRUE(store::SetPracticeDatabaseLocation(m_url).ok());
  ASSERT_TRUE(host::OpenPracticeDatabase().ok());
  // The several-chunk file, read back from PostgreSQL, must equal the original byte for byte.
  auto back = host::dbfiles::Read(bigPath);
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_TRUE(*back == big);
}

// db copy --switch moves the root onto the copy; a root folder copied whole
// then works on the shared database under a number of its own.
TEST_F(PgWorkstations, ASwitchedRootAndACopyOfItsFolderAreTwoWorkstations) {
  ASSERT_EQ(testkit::RunCli(Root(), "init --demo").rc, 0);
  // --switch also points this root at the copy, as the next two checks show.
  auto copy = testkit::RunCli(Root(), "db copy --to '" + m_url + "' --switch");
  ASSERT_EQ(copy.rc, 0) << copy.err;
  EXPECT_NE(copy.out.find("\nswitched=postgresql://"), std::string::npos) << copy.out;
  EXPECT_EQ(store::PracticeDatabaseLocation(), m_url);

  testkit::TempDir parent;
  const fs::path copied = parent.path() / "copied-root";
  // The copy carries the whole folder, including the switched database location. Its first run
  // joins as workstation 2, while the original stays 1.
  fs::copy(Root(), copied, fs::copy_options::recursive);
  ASSERT_EQ(testkit::RunCli(copied, "patients").rc, 0);
  for (const auto& [root, number] : {std::pair{Root(), 1}, std::pair{copied, 2}}) {
    ASSERT_EQ(testkit::RunCli(root, "patients").rc, 0);
    auto status = testkit::RunCli(root, "db status");
    EXPECT_NE(status.out.find("backend=postgresql\n"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("workstation=" + std::to_string(number) + "\n"), std::string::npos) << root << status.out;
  }
}

// The records' text is CP1252: a LATIN1 database cannot hold all of it.
TEST_F(PgWorkstations, ALatin1DatabaseIsRefusedWithTheEncodingsThatWork) {
  const std::string admin = testkit::PostgresAdminUri();
  // The process id in the name keeps parallel test runs from creating the same database.
  const std::string name = "latin1_" + std::to_string(getpid());
  auto conn = store::OpenPostgres(admin, store::OpenMode::ReadWrite);
  ASSERT_TRUE(conn.ok()) << conn.error().message;
  ASSERT_TRUE((*conn)->ExecScript("CREATE DATABASE " + name +
                                  " ENCODING 'LATIN1' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0").ok());
  std::string url = admin;
  // Swaps the 11 characters "///postgres" in the admin URI for the new database's name.
  url.replace(url.find("///postgres"), 11, "///" + name);
  auto init = testkit::RunCli(Root(), "init --database '" + url + "'");
  EXPECT_EQ(init.rc, 1);
  EXPECT_NE(init.err.find("must be encoded in UTF8 or WIN1252"), std::string::npos) << init.err;
  // A refused init leaves no practice URL file in the root.
  EXPECT_FALSE(fs::exists(store::PracticeUrlPath()));
  EXPECT_TRUE((*conn)->ExecScript("DROP DATABASE " + name).ok());
}

TEST_F(PgWorkstations, ARootKeepsNoPassword) {
  // The password appears once in the user part and once as a query parameter; both forms are
  // refused as usage errors (exit code 2), and the message points to .pgpass.
  for (const char* url : {"postgresql://mox:geheim@/praxis?host=/tmp", "postgresql:///praxis?host=/tmp&password=geheim"}) {
    auto init = testkit::RunCli(Root(), std::string("init --database '") + url + "'");
    EXPECT_EQ(init.rc, 2) << url;
    EXPECT_NE(init.err.find("holds a password"), std::string::npos) << init.err;
    EXPECT_NE(init.err.find(".pgpass"), std::string::npos) << init.err;
  }
  // Neither a URL file nor a local database is left behind by the refused inits.
  EXPECT_FALSE(fs::exists(store::PracticeUrlPath()));
  EXPECT_FALSE(fs::exists(store::PracticeDatabasePath()));
}

}  // namespace
