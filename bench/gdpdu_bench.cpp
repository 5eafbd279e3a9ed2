// Writing one GDPdU table (CGDPDUTable: rows checked against their columns,
// quoted, encapsulators doubled, through a temporary renamed at Close)
// against a plain buffered write of the very same bytes (stdio with the same
// buffer size, fsync before close as Close does), in the same iteration.
// Counters: ratio = table time / plain time (wall clock, what the bound is
// about); cpu_ratio = the same for this thread's CPU time, which shows the
// formatting cost apart from the disk; rss_growth_kb = resident memory
// gained while the rows were written (flat: the same for 100,000 and
// 1,000,000 rows); MB = file size.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "compat/Services.h"
#include "moxfremd/GDPDU.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double CpuSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

constexpr int kPool = 1024;  // distinct rows, repeated

struct Data {
  fs::path dir;
  std::vector<std::vector<std::string>> rows;  // 8 values each
  std::vector<std::string> lines;               // the same rows as file bytes
  std::string header;
  Data() {
    dir = fs::temp_directory_path() / ("mox-gdpdu-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (int i = 0; i < kPool; ++i) {
      rows.push_back({std::to_string(100000 + i), "2024" + std::string(i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) + "15",
                      std::to_string(i * 37 % 100000) + "," + std::to_string(10 + i % 90),
                      "Leistung " + std::to_string(i) + (i % 7 == 0 ? "; mit \"Zitat\"" : ""),
                      "M\xFCller", std::to_string(i % 32), "Zahn " + std::to_string(11 + i % 38),
                      "-" + std::to_string(i % 500) + ",05"});
      std::string line;
      for (const std::string& v : rows.back()) {
        line += '"';
        for (char c : v) line += c == '"' ? std::string("\"\"") : std::string(1, c);
        line += "\";";
      }
      lines.push_back(line + "\r\n");
    }
    for (const char* n : {"Nr", "Datum", "Betrag", "Text", "Name", "Anzahl", "Zahn", "Rabatt"})
      header += std::string("\"") + n + "\";";
    header += "\r\n";
  }
  ~Data() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Data& D() {
  static Data d;
  return d;
}

CGDPDUTable Table() {
  CGDPDUTable t("table.txt", "Bench", "");
  t.AddField("Nr", GDPDU_ZAHL, "", 0, true);
  t.AddField("Datum", GDPDU_DATUM);
  t.AddField("Betrag", GDPDU_BETRAG);
  t.AddField("Text", GDPDU_TEXT, "", 80);
  t.AddField("Name", GDPDU_TEXT);
  t.AddField("Anzahl", GDPDU_ZAHL);
  t.AddField("Zahn", GDPDU_TEXT);
  t.AddField("Rabatt", GDPDU_BETRAG);
  return t;
}

long RssKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

double PlainWrite(long n) {
  const auto start = Clock::now();
  const fs::path path = D().dir / "plain.txt";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return -1;
  static char buffer[256 * 1024];
  std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
  std::fwrite(D().header.data(), 1, D().header.size(), f);
  for (long i = 0; i < n; ++i) {
    const std::string& l = D().lines[i % kPool];
    std::fwrite(l.data(), 1, l.size(), f);
  }
  std::fflush(f);
  ::fsync(::fileno(f));
  std::fclose(f);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double TableWrite(long n, long& rssGrowthKb) {
  const auto start = Clock::now();
  CGDPDUTable t = Table();
  if (!t.Open(D().dir.string() + "/")) return -1;
  const long rss = RssKb();
  for (long i = 0; i < n; ++i) {
    const auto& r = D().rows[i % kPool];
    if (!t.WriteLine({r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]})) return -1;
  }
  rssGrowthKb = RssKb() - rss;
  if (!t.Close()) return -1;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_TableAgainstPlainWrite(benchmark::State& state) {
  const long n = state.range(0);
  compat::ScopedServices scope(compat::Services{.root = D().dir});
  double table = 0, plain = 0, tableCpu = 0, plainCpu = 0;
  long growth = 0;
  for (auto _ : state) {
    const double c0 = CpuSeconds();
    const double p = PlainWrite(n);
    const double c1 = CpuSeconds();
    const double t = TableWrite(n, growth);
    plainCpu += c1 - c0;
    tableCpu += CpuSeconds() - c1;
    if (p < 0 || t < 0) {
      state.SkipWithError("write failed");
      break;
    }
    plain += p;
    table += t;
    state.SetIterationTime(t);
  }
  std::ifstream a(D().dir / "plain.txt", std::ios::binary), b(D().dir / "table.txt", std::ios::binary);
  if (!std::equal(std::istreambuf_iterator<char>(a), {}, std::istreambuf_iterator<char>(b), {}))
    state.SkipWithError("the table's file differs from the plain bytes");
  state.counters["ratio"] = plain > 0 ? table / plain : 0;
  state.counters["cpu_ratio"] = plainCpu > 0 ? tableCpu / plainCpu : 0;
  state.counters["plain_ms"] = benchmark::Counter(plain * 1000, benchmark::Counter::kAvgIterations);
  state.counters["rss_growth_kb"] = static_cast<double>(growth);
  state.counters["MB"] = static_cast<double>(fs::file_size(D().dir / "table.txt")) / 1e6;
}

BENCHMARK(BM_TableAgainstPlainWrite)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
