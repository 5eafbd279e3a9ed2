// What the audit journal adds to a hand-off: a whole VDDS-media hand-off
// (`moxfremd call Pat2VDDSmedia`, the simulated imaging program answering,
// journal entry included) against the journal entry alone, written the same
// way into the same demo root's practice database (SQLite). The hand-off
// cannot run without its entry, so the share is entry / (hand-off - entry).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "BenchRoot.h"
#include "host/audit/HandOff.h"
#include "host/records/KtDatabase.h"

namespace {

std::string Quote(const std::string& s) { return "'" + s + "'"; }

benchkit::TempRoot& F() {
  static benchkit::TempRoot root("audit");
  return root;
}

int Cli(const std::string& args) {
  return std::system((std::string(MOX_CLI) + " --root " + Quote(F().path().string()) + " " + args + " >/dev/null 2>&1").c_str());
}

void Setup() {
  static const bool done = [] {
    if (Cli("init --demo") != 0) std::abort();
    return true;
  }();
  (void)done;
}

void BM_Pat2VDDSmediaHandOff(benchmark::State& state) {
  Setup();
  for (auto _ : state)
    if (Cli("call Pat2VDDSmedia 1001 MOXSIM_ROENTGEN") != 0) state.SkipWithError("hand-off failed");
}
BENCHMARK(BM_Pat2VDDSmediaHandOff)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JournalEntry(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    auto e = host::audit::JournalHandOff({"VDDS-media MOXSIM_ROENTGEN", "Pat2VDDSmedia", "1001",
                                          host::audit::kIdentity | host::audit::kAddress | host::audit::kInsurance});
    if (!e) state.SkipWithError(e.error().message.c_str());
  }
  host::ClosePracticeDatabase();
}
BENCHMARK(BM_JournalEntry)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
