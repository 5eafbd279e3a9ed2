// The platform's bulk export of remote patients (every patient taking part,
// master data joined from patient, address and insurance, written as the
// JSON file) against `sqlite3 -json` printing the same joined columns of the
// same database, for 10,000 and 100,000 patients. Both run as child
// processes, so each one's peak resident memory is its own. The export is
// timed up to where the file is complete: no platform client runs, so the
// command itself is refused at once (code 90), which is checked.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "compat/Services.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPat.h"
#include "host/records/ZVDesc.h"
#include "moxfremd/MoxQuilon.h"
#include "store/PracticeStore.h"
#include "store/Sql.h"

namespace {

namespace fs = std::filesystem;

// One child's outcome; Time also uses it as a running total, where seconds is summed then divided
// by the iteration count and maxRssKiB keeps the largest peak seen.
struct Run {
  double seconds = 0;
  long maxRssKiB = 0;
  int rc = -1;
};

// `argv` run as a child with stdout to /dev/null: wall time, peak RSS, exit code.
Run Spawn(const std::vector<std::string>& args) {
  Run r;
  // The clock starts before fork, so each time includes process creation and exec as well as the
  // child's work.
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    // Only the child's stdout is redirected; a failed redirect exits with 126, which keeps it
    // apart from 127, a failed exec.
    if (FILE* null = std::freopen("/dev/null", "w", stdout); !null) _exit(126);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // execvp searches PATH when argv[0] has no slash, so "sqlite3" is found there while Self()
    // gives a full path.
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  // wait4 returns the child's own rusage, so ru_maxrss (KiB on Linux) is that child's peak alone;
  // if fork failed, rc stays -1 and Time reports the run as failed.
  if (pid > 0 && wait4(pid, &status, 0, &ru) == pid) {
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.maxRssKiB = ru.ru_maxrss;
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return r;
}

// The scope must stay alive while the database is used, so the caller owns it; a failed open
// aborts the whole benchmark.
void Open(const fs::path& root, std::unique_ptr<compat::ScopedServices>& scope) {
  compat::Services s;
  s.root = root;
  scope = std::make_unique<compat::ScopedServices>(std::move(s));
  if (!host::OpenPracticeDatabase().ok()) std::abort();
}

// A root with `n` patients marked for the booking service, each with address and insurance.
fs::path Root(long n) {
  // Filled roots are cached per size, so BM_Sqlite3Json reuses the root BM_Export built for the
  // same n instead of writing it again.
  static std::map<long, fs::path> roots;
  if (roots.count(n)) return roots[n];
  // main removes roots by this same name pattern, so the two must stay alike.
  fs::path root = fs::temp_directory_path() / ("mox-remote-bench-" + std::to_string(::getpid()) + "-" + std::to_string(n));
  fs::create_directories(root);
  std::unique_ptr<compat::ScopedServices> scope;
  Open(root, scope);
  {
    // One transaction wraps all n patient and insurance writes.
    store::Transaction tx(*dbDatabase.Connection());
    (void)tx.Begin();
    CZPatAdr p;
    CZVDesc v;
    for (long i = 0; i < n; ++i) {
      p.ClearAll();
      p.m_PatNr = std::to_string(100000 + i);
      p.m_AdrNr = "P" + p.m_PatNr;
      // Every patient gets Tavro "1", which the sqlite3 query filters on, so both sides handle all
      // n patients.
      p.m_Tavro = "1";
      p.m_Name = "M\xFCller" + std::to_string(i % 977);
      p.m_Vorname = "Hans";
      // Birth years cycle through 1940 to 1999; for example i = 65 gives 40 + 5, so "19450101".
      p.m_GebDatum = "19" + std::to_string(40 + i % 60) + "0101";
      p.m_Strasse = "Leopoldstra\xDF" "e " + std::to_string(i % 200);
      p.m_PLZ = "80802";
      p.m_Ort = "M\xFCnchen";
      p.m_TelPrivat = "089 " + std::to_string(3000000 + i);
      if (p.Write("bench") != kKtOk) std::abort();
      v.ClearAll();
      // One insurance row per patient, numbered 1, with an insurance number such as "A100000007"
      // for i = 7.
      v.m_PatNr = p.m_PatNr, v.m_LfdNr = "1", v.m_GueltigAb = "20200101", v.m_KasName = "AOK Bayern";
      v.m_IkNummer = "108310400", v.m_VersNr = "A" + std::to_string(100000000 + i), v.m_VStatus = "1";
      if (v.Write("bench") != kKtOk) std::abort();
    }
    (void)tx.Commit();
  }
  // The database is closed before returning, so each child process opens the file on its own.
  host::ClosePracticeDatabase();
  return roots[n] = root;
}

std::string Self() { return fs::read_symlink("/proc/self/exe").string(); }

std::map<std::string, Run>& Runs() {
  static std::map<std::string, Run> m;
  return m;
}

// An exit code other than wantRc stops the benchmark with an error before anything is stored in
// Runs, so main then skips the ratios that need this name.
void Time(benchmark::State& state, const std::string& name, const std::vector<std::string>& args, int wantRc) {
  Run total;
  for (auto _ : state) {
    Run r = Spawn(args);
    if (r.rc != wantRc) {
      state.SkipWithError((name + ": exit code " + std::to_string(r.rc)).c_str());
      return;
    }
    total.seconds += r.seconds;
    total.maxRssKiB = std::max(total.maxRssKiB, r.maxRssKiB);
  }
  total.seconds /= static_cast<double>(state.iterations());
  Runs()[name] = total;
  state.counters["peak_rss_MiB"] = static_cast<double>(total.maxRssKiB) / 1024.0;
}

void BM_Export(benchmark::State& state) {
  // Root is called before the timing loop, so filling the database is never timed.
  fs::path root = Root(state.range(0));
  // A code of 90 is the expected result here, because the export is refused only after the file is
  // complete.
  Time(state, "export " + std::to_string(state.range(0)), {Self(), "--export", root.string()}, 90);
}

void BM_Sqlite3Json(benchmark::State& state) {
  fs::path root = Root(state.range(0));
  std::unique_ptr<compat::ScopedServices> scope;
  // The database is opened only to learn its file path; it is closed again before sqlite3 runs.
  Open(root, scope);
  std::string db = store::PracticeDatabasePath().string();
  host::ClosePracticeDatabase();
  Time(state, "sqlite3 " + std::to_string(state.range(0)),
       {"sqlite3", "-json", db,
        "SELECT p.PatNr, p.QuilonUID, p.QuilonNr, p.Benachrichtigung, p.Verstorben, a.Vorname, a.Name, a.NamensVorsatz,"
        " a.NamensZusatz, a.GebDatum, a.Titel, a.Strasse, a.PLZ, a.Ort, a.Land, a.Bundesland, a.Adresszusatz, a.Anrede,"
        " a.Nationalitaet, a.Geschlecht, a.EMail, a.TelPrivat, a.TelGeschaeft, a.TelMobil, a.Fax, v.VersNr, v.IkNummer,"
        " v.KasName, v.VStatus, v.Privat, v.KartenArt, v.EinleseDatum FROM pat p LEFT JOIN adr a ON a.AdrNr = p.AdrNr"
        " LEFT JOIN vdesc v ON v.PatNr = p.PatNr WHERE p.Tavro = '1' ORDER BY p.PatNr"},
       0);
}

BENCHMARK(BM_Export)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Sqlite3Json)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The child: the export of every patient of the root.
int ExportChild(const char* root) {
  std::unique_ptr<compat::ScopedServices> scope;
  Open(root, scope);
  CMoxQuilon q;
  q.m_InstitutionUID = "QI-BENCH";
  // The returned code becomes the process exit status, which keeps only its low 8 bits; 90 fits
  // within that.
  SQuilonError error = q.SynchronizeRemotePatients("bench", "", false, true, "");
  host::ClosePracticeDatabase();
  return static_cast<int>(error.m_Code);
}

}  // namespace

int main(int argc, char** argv) {
  // Child mode is checked before benchmark::Initialize, so its arguments never reach the benchmark
  // flag parser.
  if (argc == 3 && std::strcmp(argv[1], "--export") == 0) return ExportChild(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  auto& r = Runs();
  if (r.count("export 100000") && r.count("sqlite3 100000") && r.count("export 10000")) {
    double ratio = r["export 100000"].seconds / r["sqlite3 100000"].seconds;
    // Example: a peak of 44 MiB at 100,000 patients over 40 MiB at 10,000 gives 1.10, exactly at
    // the bound, so the line prints "ok".
    double peak = static_cast<double>(r["export 100000"].maxRssKiB) / static_cast<double>(r["export 10000"].maxRssKiB);
    std::printf("\nexport vs sqlite3 -json, 100,000 patients: %.2f x (bound 2.0) %s\n", ratio, ratio <= 2.0 ? "ok" : "OVER");
    std::printf("export peak RSS 100,000 / 10,000: %.3f (bound 1.10) %s\n", peak, peak <= 1.10 ? "ok" : "OVER");
  }
  for (long n : {10000L, 100000L}) {
    std::error_code ec;
    // The name includes this process's pid, so only roots created by this run are removed.
    fs::remove_all(fs::temp_directory_path() / ("mox-remote-bench-" + std::to_string(::getpid()) + "-" + std::to_string(n)), ec);
  }
  benchmark::Shutdown();
  return 0;
}
