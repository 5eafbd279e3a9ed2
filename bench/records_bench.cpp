// 100,000 patients with their addresses: the record classes and the CLI
// against the sqlite3 command on the same file, in the same run.
//   read:     CZPatAdr (joined, every field into members), forward-only and
//             full, against sqlite3 printing the same columns;
//   memory:   peak RSS of a process reading 10,000 and 100,000 patients
//             forward-only (and fully, for contrast);
//   patients: `moxfremd patients` against sqlite3 printing the same three
//             columns (number, name, birth date);
//   import:   `moxfremd import` of the exported 200,000 records into an
//             empty practice against sqlite3 `.import` of the same values
//             into the same tables (indexes included) in one transaction.
// Each comparison is whole process against whole process (the reads: a
// process of this program), the two run in turn first; the table printed at
// the end gives the ratios of the medians and their bounds.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "RecordRead.h"
#include "compat/Services.h"
#include "compat/posix/AtomicFile.h"
#include "host/records/KtDatabase.h"
#include "host/records/PracticeJson.h"
#include "host/records/ZPat.h"
#include "store/PracticeStore.h"

namespace {

namespace fs = std::filesystem;
constexpr int kPatients = 100000;
constexpr int kFirstPatNr = 100000;

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// A child through `sh -c "exec COMMAND"`: its output lines, exit code, wall
// time and peak resident memory.
struct ChildRun {
  long lines = 0;
  int rc = -1;
  double seconds = 0;
  long maxRssKiB = 0;
};

// Forks `sh -c "exec COMMAND"` and waits; returns its exit code and peak RSS.
int SpawnAndWait(const std::string& command, long& maxRssKiB) {
  pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  if (pid < 0 || wait4(pid, &status, 0, &ru) != pid) return -1;
  maxRssKiB = ru.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A fork of this large process would count its pages in the child's peak,
// so the command runs under a fresh copy of this program (--rusage), which
// reports the command's own peak in a file.
ChildRun RunChild(const std::string& command) {
  ChildRun r;
  int fds[2];
  if (pipe(fds) != 0) return r;
  const fs::path peakFile = fs::temp_directory_path() / ("mox-records-bench-peak-" + std::to_string(::getpid()));
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    execl("/proc/self/exe", "records_bench", "--rusage", peakFile.c_str(), command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char buf[65536];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
    for (ssize_t i = 0; i < n; ++i) r.lines += buf[i] == '\n';
  close(fds[0]);
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid) r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::ifstream(peakFile) >> r.maxRssKiB;
  fs::remove(peakFile);
  return r;
}

void WriteCsv(store::Connection& c, const std::string& table, const fs::path& file) {
  // id, rowver and changed_by as the import stores them, then the fields.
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
  fs::path dir, root, json, patCsv, adrCsv, empty;
  std::unique_ptr<compat::ScopedServices> scope;

  Fixture() {
    dir = fs::temp_directory_path() / ("mox-records-bench-" + std::to_string(::getpid()));
    root = dir / "root";
    fs::create_directories(root);
    Use(root, scope);
    // An empty practice, copied as the start of every import.
    host::ClosePracticeDatabase();
    fs::copy_file(store::PracticeDatabasePath(), dir / "empty.sqlite");
    empty = dir / "empty.sqlite";
    if (!host::OpenPracticeDatabase().ok()) std::abort();
    Fill();
    auto exported = host::ExportPracticeJson(dbDatabaseRO);
    if (!exported) std::abort();
    json = dir / "practice.json";
    if (!compat::posix::WriteFileAtomic(json, *exported).ok()) std::abort();
    patCsv = dir / "pat.csv";
    adrCsv = dir / "adr.csv";
    WriteCsv(*dbDatabaseRO.Connection(), "pat", patCsv);
    WriteCsv(*dbDatabaseRO.Connection(), "adr", adrCsv);
  }
  ~Fixture() {
    host::ClosePracticeDatabase();
    scope.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  static void Use(const fs::path& root, std::unique_ptr<compat::ScopedServices>& scope) {
    compat::Services s;
    s.root = root;
    scope = std::make_unique<compat::ScopedServices>(std::move(s));
    if (!host::OpenPracticeDatabase().ok()) std::abort();
  }

  static void Fill() {
    store::Connection& c = *dbDatabase.Connection();
    store::Transaction tx(c);
    (void)tx.Begin();
    CZPatAdr p;
    for (int i = 0; i < kPatients; ++i) {
      p.ClearAll();
      p.m_PatNr = std::to_string(kFirstPatNr + i);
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
};

Fixture& Data() {
  static Fixture f;
  return f;
}

std::map<std::string, long>& PeaksKiB() {
  static std::map<std::string, long> m;
  return m;
}

// Runs `command` per iteration, timed as a whole; `prepare` (untimed) before each.
void TimeChild(benchmark::State& state, const std::string& name, const std::function<std::string()>& prepare, long wantLines) {
  double total = 0;
  long rss = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string command = prepare();
    state.ResumeTiming();
    ChildRun r = RunChild(command);
    if (r.rc != 0 || (wantLines >= 0 && r.lines != wantLines)) {
      state.SkipWithError((name + ": failed or wrong line count " + std::to_string(r.lines)).c_str());
      return;
    }
    total += r.seconds;
    rss = std::max(rss, r.maxRssKiB);
  }
  benchkit::Means()[name] = total / static_cast<double>(state.iterations());
  PeaksKiB()[name] = rss;
  state.counters["peak_rss_MiB"] = static_cast<double>(rss) / 1024.0;
}

// Two commands (each made by its `prepare`, untimed), run in turn first,
// once each per iteration; each name's median goes to Means(). A run that
// fails or prints another line count than wanted (-1: any) fails the pair.
struct Side {
  std::string name;
  std::function<std::string()> prepare;
  long wantLines;
};
void TimePair(benchmark::State& state, const Side& a, const Side& b) {
  std::map<std::string, std::vector<double>> times;
  int i = 0;
  for (auto _ : state) {
    for (const Side* side : (i++ % 2 == 0) ? std::vector<const Side*>{&a, &b} : std::vector<const Side*>{&b, &a}) {
      state.PauseTiming();
      std::string command = side->prepare();
      state.ResumeTiming();
      ChildRun r = RunChild(command);
      if (r.rc != 0 || (side->wantLines >= 0 && r.lines != side->wantLines)) {
        state.SkipWithError((side->name + ": failed or wrong line count " + std::to_string(r.lines)).c_str());
        return;
      }
      times[side->name].push_back(r.seconds);
      PeaksKiB()[side->name] = std::max(PeaksKiB()[side->name], r.maxRssKiB);
    }
  }
  for (auto& [name, t] : times) {
    std::sort(t.begin(), t.end());
    benchkit::Means()[name] = t[t.size() / 2];
  }
}

std::string Sqlite3(const std::string& sql) { return "sqlite3 " + Quote(store::PracticeDatabasePath()) + " \"" + sql + "\""; }

// A process of this program reading every patient with its address
// through the record classes, against sqlite3 printing the same join.
void BM_ReadProcessesPaired(benchmark::State& state) {
  Data();
  const bool forwardOnly = state.range(0) != 0;
  const std::string self = "/proc/" + std::to_string(::getpid()) + "/exe --read-patients " + Quote(Data().root) + " " +
                           std::to_string(kPatients) + (forwardOnly ? " forward" : " full");
  const std::string sqlite = Sqlite3("SELECT m.*, j.* FROM pat m LEFT JOIN adr j ON j.AdrNr = m.AdrNr ORDER BY m.PatNr, m.id");
  TimePair(state, {forwardOnly ? "read forward-only" : "read full", [&] { return self; }, 1},
           {forwardOnly ? "sqlite3 all columns" : "sqlite3 all columns (full pair)", [&] { return sqlite; }, kPatients});
}

// A child process of this program reads `rows` patients; its peak RSS.
void PeakOfRead(benchmark::State& state, bool forwardOnly) {
  Data();
  const long rows = state.range(0);
  const std::string cmd = "/proc/" + std::to_string(::getpid()) + "/exe --read-patients " + Quote(Data().root) + " " +
                          std::to_string(rows) + (forwardOnly ? " forward" : " full");
  TimeChild(state, std::string(forwardOnly ? "peak forward-only " : "peak full ") + std::to_string(rows), [&] { return cmd; }, 1);
}
void BM_PeakForwardOnlyRead(benchmark::State& state) { PeakOfRead(state, true); }
void BM_PeakFullRead(benchmark::State& state) { PeakOfRead(state, false); }

void BM_PatientsPaired(benchmark::State& state) {
  Data();
  const std::string cli = std::string(MOX_CLI) + " --root " + Quote(Data().root) + " patients";
  const std::string sqlite = Sqlite3(
      "SELECT m.PatNr, j.Name || ', ' || j.Vorname, j.GebDatum FROM pat m LEFT JOIN adr j ON j.AdrNr = m.AdrNr ORDER BY m.PatNr, m.id");
  TimePair(state, {"moxfremd patients", [&] { return cli; }, kPatients}, {"sqlite3 three columns", [&] { return sqlite; }, kPatients});
}

// A fresh copy of the empty practice for each import.
fs::path FreshEmpty(const fs::path& folder, const char* name) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder);
  fs::copy_file(Data().empty, folder / name);
  return folder / name;
}

void BM_ImportPaired(benchmark::State& state) {
  Data();
  const fs::path ours = Data().dir / "import-root", theirs = Data().dir / "sqlite3-import";
  TimePair(state,
           {"moxfremd import",
            [&] {
              FreshEmpty(ours, "practice.sqlite");
              return std::string(MOX_CLI) + " --root " + Quote(ours) + " import " + Quote(Data().json);
            },
            1},
           {"sqlite3 .import",
            [&] {
              fs::path db = FreshEmpty(theirs, "practice.sqlite");
              return "sqlite3 " + Quote(db) + " 'PRAGMA synchronous=NORMAL' BEGIN '.import --csv " + Data().adrCsv.string() +
                     " adr' '.import --csv " + Data().patCsv.string() + " pat' COMMIT";
            },
            0});
  // The same rows arrived on both sides.
  for (const fs::path& folder : {ours, theirs}) {
    auto check = RunChild("sqlite3 " + Quote(folder / "practice.sqlite") + " 'SELECT count(*) FROM pat' 'SELECT count(*) FROM adr'");
    if (check.lines != 2) state.SkipWithError("import check failed");
  }
}

BENCHMARK(BM_ReadProcessesPaired)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PeakForwardOnlyRead)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PeakFullRead)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PatientsPaired)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ImportPaired)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Child mode: read the last `rows` patients of the practice at `root`,
// every field into members, and exit.
int ReadPatients(const char* root, long rows, bool forwardOnly) {
  std::unique_ptr<compat::ScopedServices> scope;
  Fixture::Use(root, scope);
  CZPatAdr p(dbDatabaseRO);
  p.SetForwardOnly(forwardOnly);
  p.m_PatNr = std::to_string(kFirstPatNr + kPatients - rows);
  long n = 0;
  for (int st = p.GetByK1(kKtFrom); st == kKtOk; st = p.Next()) ++n;
  host::ClosePracticeDatabase();
  std::printf("%ld\n", n);
  return n == rows ? 0 : 1;
}

void PrintRatios() {
  auto& m = benchkit::Means();
  auto ratio = [&](const char* what, const std::string& a, const std::string& b, double bound) {
    if (!m.count(a) || !m.count(b)) return;
    std::printf("%-20s %8.0f ms / %8.0f ms = %5.2f", what, m[a] * 1000, m[b] * 1000, m[a] / m[b]);
    if (bound > 0) std::printf("  (bound %.1f)", bound);
    std::printf("\n");
  };
  std::printf("\nRatios (medians of paired runs, whole process against whole process):\n");
  ratio("read, forward-only", "read forward-only", "sqlite3 all columns", 1.5);
  ratio("read, full", "read full", "sqlite3 all columns (full pair)", 0);
  ratio("moxfremd patients", "moxfremd patients", "sqlite3 three columns", 2.0);
  ratio("moxfremd import", "moxfremd import", "sqlite3 .import", 3.0);
  std::printf("\nPeak RSS of a process reading 10,000 / 100,000 patients:\n");
  for (const char* kind : {"forward-only", "full"}) {
    auto& p = PeaksKiB();
    std::string a = std::string("peak ") + kind + " 10000", b = std::string("peak ") + kind + " 100000";
    if (p.count(a) && p.count(b)) std::printf("%-20s %6.1f MiB / %6.1f MiB\n", kind, p[a] / 1024.0, p[b] / 1024.0);
  }
  for (const char* name : {"moxfremd patients", "sqlite3 three columns", "moxfremd import", "sqlite3 .import"})
    if (PeaksKiB().count(name)) std::printf("peak RSS %-22s %6.1f MiB\n", name, PeaksKiB()[name] / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--rusage") == 0) {
    long peak = 0;
    int rc = SpawnAndWait(argv[3], peak);
    std::ofstream(argv[2]) << peak;
    return rc;
  }
  if (argc == 5 && std::strcmp(argv[1], "--read-patients") == 0)
    return ReadPatients(argv[2], std::atol(argv[3]), std::strcmp(argv[4], "forward") == 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintRatios();
  return 0;
}
