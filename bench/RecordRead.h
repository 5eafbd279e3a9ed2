// What the record benchmarks share: the wall-clock means that the ratios
// after a run compare, and the timed read of every patient with its address
// through the record classes.
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>

#include "host/records/KtDatabase.h"
#include "host/records/ZPat.h"

namespace benchkit {

// Mean seconds per benchmark name, filled as the benchmarks run.
inline std::map<std::string, double>& Means() {
  static std::map<std::string, double> m;
  return m;
}

// One full walk of `CZPatAdr` per iteration; a walk that does not see
// `expectedRows` rows fails the benchmark. The mean goes to Means()[name].
inline void ReadPatientsThroughRecordClasses(benchmark::State& state, bool forwardOnly, long expectedRows,
                                             const std::string& name) {
  double total = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    CZPatAdr p(dbDatabaseRO);
    p.SetForwardOnly(forwardOnly);
    long n = 0;
    for (int st = p.GetAll(); st == kKtOk; st = p.Next()) ++n;
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (n != expectedRows) state.SkipWithError("wrong row count");
  }
  Means()[name] = total / static_cast<double>(state.iterations());
}

}  // namespace benchkit
