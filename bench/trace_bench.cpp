// The cost of one trace line (KtTrace at level 1): the settings read, the
// named lock, the size check and the append; with the default limit (no
// rotation happens) and with a 64 KB limit (a rotation about every 900
// lines). The floor is a bare append of the same line (open, write, close);
// reading the two rotation settings is measured on its own.
// Release build, 2 shared cores: append 5.6 us, settings 50 us, trace line
// 110 us with or without rotations (wall time, means of 3 runs).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "BenchRoot.h"
#include "compat/PathMap.h"
#include "compat/Services.h"
#include "compat/posix/AtomicFile.h"
#include "host/Trace.h"
#include "host/TraceFile.h"
#include "host/Workstation.h"

namespace fs = std::filesystem;

namespace {

struct Fixture {
  benchkit::TempRoot root{"trace"};
  Fixture() { SetKtTraceLevel(1); }
};

Fixture& F() {
  static Fixture f;
  return f;
}

void UseLimit(const char* kilobytes) {
  F();
  (void)SetMoxMachineParameter("TraceMaxSizeKB", kilobytes);
  (void)SetMoxMachineParameter("TraceGenerations", "2");
}

void BM_AppendOnly(benchmark::State& state) {
  F();
  const fs::path file = compat::MapPath(std::string("C:\\Mox\\Log\\bare.log"));
  fs::create_directories(file.parent_path());
  const std::string line = "2026-01-01 12:00:00 L1 Bench trace_bench.cpp:60 Aufruf 4711 beendet\n";
  for (auto _ : state) (void)compat::posix::AppendToFile(file, line);
}
BENCHMARK(BM_AppendOnly)->Unit(benchmark::kMicrosecond);

// Part of every line: the two rotation settings from the workstation's INI file.
void BM_ReadRotationSettings(benchmark::State& state) {
  UseLimit("10240");
  for (auto _ : state) benchmark::DoNotOptimize(host::ReadTraceRotation());
}
BENCHMARK(BM_ReadRotationSettings)->Unit(benchmark::kMicrosecond);

void BM_TraceLine(benchmark::State& state) {
  UseLimit("10240");
  for (auto _ : state) KtTrace(1, "Bench", __FILE__, __LINE__, "Aufruf %d beendet", 4711);
}
BENCHMARK(BM_TraceLine)->Unit(benchmark::kMicrosecond);

void BM_TraceLineRotating(benchmark::State& state) {
  UseLimit("64");
  for (auto _ : state) KtTrace(1, "Bench", __FILE__, __LINE__, "Aufruf %d beendet", 4711);
}
BENCHMARK(BM_TraceLineRotating)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
