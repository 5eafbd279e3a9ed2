// What a command loads: the outside libraries that cost start-up time (the
// PostgreSQL client, the HTTP client, XSLT, OpenSSL's libcrypto) come in with the library's
// module for them, and only for a command that uses it. The dynamic loader
// itself lists every object it brings in (LD_DEBUG=files).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "testkit/DemoRootCli.h"
#include "testkit/ScopedEnv.h"

namespace {

namespace fs = std::filesystem;
using testkit::ScopedEnv;

// The heavy outside libraries and the modules that link them.
const char* const kHeavy[] = {"libpq.so",          "libcurl.so",    "libxslt.so",    "libcrypto.so",  "libssl.so",
                              "libmoxpostgres.so", "libmoxhttp.so", "libmoxxslt.so", "libmoxcrypto.so", "libmoxcards.so"};

class LoadedObjectsCli : public testkit::DemoRootCli {
 protected:
  struct Run {
    testkit::CliResult result;
    std::set<std::string> loaded;  // file names, as the loader opened them
  };

  // `moxfremd ARGS` with the loader's list of objects it opened.
  Run Loaded(const std::string& args) {
    const fs::path dir = Root() / "ld-debug";
    fs::remove_all(dir);
    fs::create_directories(dir);
    Run run;
    {
      ScopedEnv debug("LD_DEBUG", "files");
      ScopedEnv output("LD_DEBUG_OUTPUT", (dir / "ld").c_str());
      run.result = Cli(args);
    }
    // One file per process (the shell and `timeout` around the CLI too):
    // lines "PID: file=NAME [0];  needed by ..." or "... dynamically loaded by ...".
    for (const auto& entry : fs::directory_iterator(dir)) {
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);) {
        const size_t at = line.find("file=");
        if (at == std::string::npos) continue;
        const std::string name = line.substr(at + 5, line.find_first_of(" ;", at + 5) - at - 5);
        run.loaded.insert(fs::path(name).filename().string());
      }
    }
    return run;
  }

  static bool Has(const std::set<std::string>& loaded, const std::string& prefix) {
    for (const auto& name : loaded)
      if (name.rfind(prefix, 0) == 0) return true;
    return false;
  }
};

TEST_F(LoadedObjectsCli, PathsAndPatientsOnSqliteLoadNoneOfTheHeavyLibraries) {
  for (const char* args : {"paths", "patients"}) {
    Run run = Loaded(args);
    ASSERT_EQ(run.result.rc, 0) << args << ": " << run.result.err;
    ASSERT_TRUE(Has(run.loaded, "libmoxfremd.so")) << args << ": the loader's list was not read";
    for (const char* heavy : kHeavy) EXPECT_FALSE(Has(run.loaded, heavy)) << args << " loads " << heavy;
  }
}

TEST_F(LoadedObjectsCli, ACommandOnPostgresqlLoadsItsModuleAndNoOther) {
  // Nothing listens on port 1: the backend loads, then the connection fails.
  Run run = Loaded("db copy --to postgresql://127.0.0.1:1/none?connect_timeout=2");
  EXPECT_NE(run.result.rc, 0);
  EXPECT_TRUE(Has(run.loaded, "libmoxpostgres.so"));
  EXPECT_TRUE(Has(run.loaded, "libpq.so"));
  for (const char* other : {"libcurl.so", "libxslt.so", "libmoxhttp.so", "libmoxxslt.so"})
    EXPECT_FALSE(Has(run.loaded, other)) << other;
}

TEST_F(LoadedObjectsCli, AMissingModuleFailsOnlyTheCommandThatNeedsIt) {
  const fs::path empty = Root() / "no-modules";
  fs::create_directories(empty);
  ScopedEnv dir("MOXFREMD_MODULE_DIR", empty.c_str());
  auto paths = Cli("paths");
  EXPECT_EQ(paths.rc, 0) << paths.err;
  auto patients = Cli("patients");
  EXPECT_EQ(patients.rc, 0) << patients.err;
  auto copy = Cli("db copy --to postgresql://127.0.0.1:1/none");
  EXPECT_NE(copy.rc, 0);
  EXPECT_NE(copy.err.find("the PostgreSQL backend is not installed"), std::string::npos) << copy.err;
  EXPECT_NE(copy.err.find("Debian package moxfremd"), std::string::npos) << copy.err;
}

}  // namespace
