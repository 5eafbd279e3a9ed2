// 100,000 patients with their addresses on PostgreSQL: the record classes
// against `psql` printing the same columns from the same database, in the
// same run. The benchmark starts its own throwaway cluster
// (scripts/pg-cluster) and stops it at the end; the practice is filled in
// SQLite and moved with the copy of `moxfremd db copy`.
//   read:  CZPatAdr (joined, every field into members), forward-only and
//          full, against `psql -At` of the same join (bound: 1.5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "BenchRoot.h"
#include "RecordRead.h"
#include "compat/posix/AtomicFile.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPat.h"
#include "store/PracticeCopy.h"
#include "store/PracticeStore.h"

namespace {

namespace fs = std::filesystem;
constexpr int kPatients = 100000;

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Starts the cluster through the script and takes the first line of the "<state>.url" file the
// script leaves as the connection URL; any failure aborts. The destructor stops the cluster and
// ignores the result.
struct Cluster {
  fs::path state = fs::temp_directory_path() / ("moxbench-pgcluster-" + std::to_string(::getpid()));
  std::string url;
  Cluster() {
    if (std::system((std::string(MOX_PG_CLUSTER) + " start " + Quote(state.string()) + " >/dev/null").c_str()) != 0) std::abort();
    auto text = compat::posix::ReadWholeFile(state.string() + ".url");
    if (!text) std::abort();
    url = text->substr(0, text->find('\n'));
  }
  ~Cluster() { (void)std::system((std::string(MOX_PG_CLUSTER) + " stop " + Quote(state.string())).c_str()); }
};

// Writes every patient with its address inside one transaction, through the read-write handle. For
// i = 5 the numbers are PatNr "100005", AdrNr "P100005" and birth date "19450101". Any failed
// write aborts the program.
void Fill() {
  store::Connection& c = *dbDatabase.Connection();
  store::Transaction tx(c);
  (void)tx.Begin();
  CZPatAdr p;
  for (int i = 0; i < kPatients; ++i) {
    // Cleared on each pass so no field of the previous patient carries over.
    p.ClearAll();
    p.m_PatNr = std::to_string(100000 + i);
    p.m_AdrNr = "P" + p.m_PatNr;
    p.m_ArchivPatNr = "A" + p.m_PatNr;
    p.m_Name = "M\xFCller" + std::to_string(i % 977);
    p.m_Vorname = "Hans";
    p.m_GebDatum = "19" + std::to_string(40 + i % 60) + "0101";
    p.m_Strasse = "Leopoldstra\xDF" "e " + std::to_string(i % 200);
    p.m_PLZ = "80802";
    p.m_Ort = "M\xFCnchen";
    p.m_TelPrivat = "089 " + std::to_string(3000000 + i);
    if (p.Write("bench") != kKtOk) std::abort();
  }
  (void)tx.Commit();
}

// Members are built in order, cluster then root, and destroyed in reverse. The constructor fills
// the practice, copies it into the cluster, then points the practice location at the cluster URL
// and reopens it. From then on the benchmarks read PostgreSQL.
struct Fixture {
  Cluster cluster;
  benchkit::TempRoot root{"pg"};
  Fixture() {
    if (!host::OpenPracticeDatabase().ok()) std::abort();
    Fill();
    auto to = store::OpenDatabase(cluster.url, store::OpenMode::ReadWrite);
    if (!to || !store::CopyPractice(*dbDatabaseRO.Connection(), **to)) std::abort();
    host::ClosePracticeDatabase();
    if (!store::SetPracticeDatabaseLocation(cluster.url) || !host::OpenPracticeDatabase().ok()) std::abort();
  }
  ~Fixture() { host::ClosePracticeDatabase(); }
};

// Built once, on first use, and shared by all three benchmarks.
Fixture& Data() {
  static Fixture f;
  return f;
}

// Builds the fixture before the timed loop, so setup never counts in the means.
void Read(benchmark::State& state, bool forwardOnly, const std::string& name) {
  Data();
  benchkit::ReadPatientsThroughRecordClasses(state, forwardOnly, kPatients, name);
}

void BM_PgReadForwardOnly(benchmark::State& state) { Read(state, true, "read forward-only"); }
void BM_PgReadFull(benchmark::State& state) { Read(state, false, "read full"); }

void BM_PsqlSameColumns(benchmark::State& state) {
  // The same join the record class reads. -A and -t give one bare line per row, and -X skips any
  // psqlrc. LEFT JOIN keeps patients that have no address, so the line count must equal kPatients.
  const std::string cmd = "psql " + Quote(Data().cluster.url) +
                          " -AtX -c 'SELECT m.*, j.* FROM pat m LEFT JOIN adr j ON j.AdrNr = m.AdrNr ORDER BY m.PatNr, m.id'";
  double total = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    FILE* out = popen(cmd.c_str(), "r");
    if (!out) std::abort();
    char buf[65536];
    long lines = 0;
    for (size_t n; (n = fread(buf, 1, sizeof buf, out)) > 0;)
      for (size_t i = 0; i < n; ++i) lines += buf[i] == '\n';
    int rc = pclose(out);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // An error marks the benchmark but does not end the loop; the mean is still recorded.
    if (rc != 0 || lines != kPatients) state.SkipWithError("psql failed or printed a wrong line count");
  }
  benchkit::Means()["psql all columns"] = total / static_cast<double>(state.iterations());
}

// Registered in this order. The full read, being slower, runs fewer iterations.
BENCHMARK(BM_PgReadForwardOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PsqlSameColumns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PgReadFull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Divides each record-class mean by the psql mean, for example 900 ms / 600 ms = 1.50. Prints
// nothing if the psql benchmark did not run, for instance when a filter left it out.
void PrintRatios() {
  auto& m = benchkit::Means();
  const std::string base = "psql all columns";
  if (!m.count(base)) return;
  std::printf("\nRatios (wall-clock means of this run):\n");
  for (const char* name : {"read forward-only", "read full"})
    if (m.count(name))
      std::printf("%-20s %8.0f ms / %8.0f ms = %5.2f  (bound 1.5)\n", name, m[name] * 1000, m[base] * 1000, m[name] / m[base]);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Runs last, after every benchmark has filled Means().
  PrintRatios();
  return 0;
}
