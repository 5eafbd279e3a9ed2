// Writing a practice into PostgreSQL, whole process against whole process,
// on the benchmark's own throwaway cluster (scripts/pg-cluster):
//   import:  `moxfremd import` of 200,000 records (100,000 patients with
//            their addresses) into an empty practice database, against
//            `psql -1` with `\copy` of the same rows into the same tables
//            (bound 2.0);
//   db copy: `moxfremd db copy --to URL` of the same practice from a root's
//            SQLite file into an empty database, against the same `psql`
//            (bound 1.5).
// Each pair runs one side after the other, in turn first, every run into a
// fresh database made beforehand (untimed); the ratios are of the medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BenchRoot.h"
#include "compat/posix/AtomicFile.h"
#include "host/records/KtDatabase.h"
#include "host/records/PracticeJson.h"
#include "host/records/ZPat.h"
#include "store/PracticeStore.h"

namespace {

namespace fs = std::filesystem;
constexpr int kPatients = 100000;

std::string Quote(const std::string& s) { return "'" + s + "'"; }

int Shell(const std::string& command) { return std::system(command.c_str()); }

double TimeShell(const std::string& command) {
  auto t0 = std::chrono::steady_clock::now();
  if (Shell(command) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::abort();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct Cluster {
  fs::path state = fs::temp_directory_path() / ("moxbench-pgwrite-cluster-" + std::to_string(::getpid()));
  std::string url;
  int databases = 0;
  Cluster() {
    if (Shell(std::string(MOX_PG_CLUSTER) + " start " + Quote(state.string()) + " >/dev/null") != 0) std::abort();
    auto text = compat::posix::ReadWholeFile(state.string() + ".url");
    if (!text) std::abort();
    url = text->substr(0, text->find('\n'));
  }
  ~Cluster() { (void)Shell(std::string(MOX_PG_CLUSTER) + " stop " + Quote(state.string())); }
  // A new empty database; its URI.
  std::string Fresh() {
    std::string name = "w" + std::to_string(++databases);
    if (Shell("psql -qX " + Quote(url) + " -c 'CREATE DATABASE " + name + "' >/dev/null") != 0) std::abort();
    std::string u = url;
    u.replace(u.find("/postgres?"), 10, "/" + name + "?");
    return u;
  }
};

// id, rowver and changed_by as the import stores them, then the fields.
void WriteCsv(store::Connection& c, const std::string& table, const fs::path& file) {
  auto rows = store::Query(c, "SELECT * FROM " + table + " ORDER BY id");
  if (!rows) std::abort();
  std::ofstream out(file, std::ios::binary);
  for (const auto& row : *rows) {
    out << store::ValueInt(row[0]) << ",1,import";
    for (size_t i = 3; i < row.size(); ++i) {
      std::string v = store::ValueText(row[i]), q;
      for (char ch : v) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
      out << ",\"" << q << '"';
    }
    out << '\n';
  }
}

struct Fixture {
  Cluster cluster;
  benchkit::TempRoot root{"pgwrite"};
  fs::path json, patCsv, adrCsv;
  int roots = 0;
  Fixture() {
    if (!host::OpenPracticeDatabase().ok()) std::abort();
    store::Connection& c = *dbDatabase.Connection();
    store::Transaction tx(c);
    (void)tx.Begin();
    CZPatAdr p;
    for (int i = 0; i < kPatients; ++i) {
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
    if (!tx.Commit()) std::abort();
    auto exported = host::ExportPracticeJson(dbDatabaseRO);
    if (!exported) std::abort();
    json = root.path() / "practice.json";
    patCsv = root.path() / "pat.csv";
    adrCsv = root.path() / "adr.csv";
    if (!compat::posix::WriteFileAtomic(json, *exported).ok()) std::abort();
    WriteCsv(c, "pat", patCsv);
    WriteCsv(c, "adr", adrCsv);
    host::ClosePracticeDatabase();
  }
  // A workstation root laid out on a fresh database (its tables made): the
  // root's folder and the database's URI.
  std::pair<std::string, std::string> RootOnFresh() {
    std::string dir = (root.path() / ("r" + std::to_string(++roots))).string();
    std::string url = cluster.Fresh();
    if (Shell(std::string(MOX_CLI) + " --root " + Quote(dir) + " init --database " + Quote(url) + " >/dev/null") != 0)
      std::abort();
    return {dir, url};
  }
  std::string PsqlCopy(const std::string& url) const {
    // The files are CP1252, as the store talks to the server.
    return "PGCLIENTENCODING=WIN1252 psql -qX1 " + Quote(url) + " -c " + Quote("\\copy pat FROM '" + patCsv.string() + "' CSV") + " -c " +
           Quote("\\copy adr FROM '" + adrCsv.string() + "' CSV");
  }
};

Fixture& Data() {
  static Fixture f;
  return f;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Pair {
  double ours = 0, reference = 0;
};
std::map<std::string, Pair>& Medians() {
  static std::map<std::string, Pair> m;
  return m;
}

// Runs `ours` and `reference` (each made by its `prepare`, untimed) in turn
// first, once each per iteration.
template <class Ours, class Reference>
void Paired(benchmark::State& state, const std::string& name, Ours ours, Reference reference) {
  std::vector<double> a, b;
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string ourCommand = ours(), referenceCommand = reference();
    if (i++ % 2 == 0) {
      a.push_back(TimeShell(ourCommand));
      b.push_back(TimeShell(referenceCommand));
    } else {
      b.push_back(TimeShell(referenceCommand));
      a.push_back(TimeShell(ourCommand));
    }
    state.ResumeTiming();
  }
  Medians()[name] = {Median(a), Median(b)};
  state.counters["ours_ms"] = Median(a) * 1000;
  state.counters["psql_ms"] = Median(b) * 1000;
  state.counters["ratio"] = Median(a) / Median(b);
}

void BM_Import(benchmark::State& state) {
  Fixture& f = Data();
  Paired(
      state, "import",
      [&] {
        return std::string(MOX_CLI) + " --root " + Quote(f.RootOnFresh().first) + " import " + Quote(f.json.string()) +
               " >/dev/null";
      },
      [&] { return f.PsqlCopy(f.RootOnFresh().second) + " >/dev/null"; });
}

void BM_DbCopy(benchmark::State& state) {
  Fixture& f = Data();
  // The source: a root on SQLite holding the practice.
  static const std::string source = [&] {
    std::string dir = (f.root.path() / "source").string();
    if (Shell(std::string(MOX_CLI) + " --root " + Quote(dir) + " init >/dev/null && " + MOX_CLI + " --root " + Quote(dir) +
              " import " + Quote(f.json.string()) + " >/dev/null") != 0)
      std::abort();
    return dir;
  }();
  Paired(
      state, "db copy",
      [&] { return std::string(MOX_CLI) + " --root " + Quote(source) + " db copy --to " + Quote(f.cluster.Fresh()) + " >/dev/null"; },
      [&] { return f.PsqlCopy(f.RootOnFresh().second) + " >/dev/null"; });
}

BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DbCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void PrintRatios() {
  std::printf("\nRatios (medians of paired runs, whole processes):\n");
  const std::map<std::string, double> bounds{{"import", 2.0}, {"db copy", 1.5}};
  for (const auto& [name, p] : Medians())
    std::printf("%-8s %8.0f ms / psql \\copy %8.0f ms = %5.2f  (bound %.1f)\n", name.c_str(), p.ours * 1000,
                p.reference * 1000, p.ours / p.reference, bounds.at(name));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintRatios();
  return 0;
}
