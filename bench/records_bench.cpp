// Reading 100,000 patients with their addresses through the record classes
// (CZPatAdr: joined read, every field into members) against the sqlite3
// command reading the same rows from the same file, in the same run.
// The counter "rows" is per iteration; compare the two times for the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <string>

#include "compat/Services.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPat.h"
#include "store/PracticeStore.h"

namespace {

constexpr int kPatients = 100000;

struct Fixture {
  std::filesystem::path root;
  std::unique_ptr<compat::ScopedServices> scope;
  Fixture() {
    root = std::filesystem::temp_directory_path() / ("mox-records-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    compat::Services s;
    s.root = root;
    scope = std::make_unique<compat::ScopedServices>(std::move(s));
    if (!host::OpenPracticeDatabase().ok()) std::abort();
    store::Connection& c = *dbDatabase.Connection();
    store::Transaction tx(c);
    (void)tx.Begin();
    CZPatAdr p;
    for (int i = 0; i < kPatients; ++i) {
      p.ClearAll();
      p.m_PatNr = std::to_string(100000 + i);
      p.m_AdrNr = "P" + p.m_PatNr;
      p.m_Name = "M\xFCller" + std::to_string(i % 977);
      p.m_Vorname = "Hans";
      p.m_GebDatum = "19" + std::to_string(40 + i % 60) + "0101";
      p.m_Strasse = "Leopoldstra\xDF" "e " + std::to_string(i % 200);
      p.m_PLZ = "80802";
      p.m_Ort = "M\xFCnchen";
      if (p.Write("bench") != kKtOk) std::abort();
    }
    (void)tx.Commit();
  }
  ~Fixture() {
    host::ClosePracticeDatabase();
    scope.reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

Fixture& Data() {
  static Fixture f;
  return f;
}

void BM_RecordClassesReadPatientsWithAddresses(benchmark::State& state) {
  Data();
  for (auto _ : state) {
    CZPatAdr p(dbDatabaseRO);
    long n = 0;
    for (int st = p.GetAll(); st == kKtOk; st = p.Next()) ++n;
    if (n != kPatients) state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(n);
  }
  state.counters["rows"] = kPatients;
}

void BM_Sqlite3CommandReadsTheSameRows(benchmark::State& state) {
  Data();
  std::string db = store::PracticeDatabasePath().string();
  std::string cmd = "sqlite3 '" + db + "' \"SELECT m.*, j.* FROM pat m LEFT JOIN adr j ON j.AdrNr = m.AdrNr ORDER BY m.PatNr, m.id\"";
  for (auto _ : state) {
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) {
      state.SkipWithError("sqlite3 not runnable");
      break;
    }
    char buf[65536];
    long lines = 0;
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
      for (size_t i = 0; i < n; ++i) lines += buf[i] == '\n';
    if (pclose(p) != 0 || lines != kPatients) state.SkipWithError("sqlite3 failed or read a wrong row count");
  }
  state.counters["rows"] = kPatients;
}

BENCHMARK(BM_RecordClassesReadPatientsWithAddresses)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Sqlite3CommandReadsTheSameRows)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
