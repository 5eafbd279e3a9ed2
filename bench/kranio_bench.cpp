// Reading Mox-Kranio's diagnosis lines back from its parameter file (section
// "diag", keys "diag1".."diagN"), as MoxStartKranioWithPatDiag does. items/s
// is lines per second: it stays flat when the cost grows linearly with the
// lines. The largest size is about a parameter file at the INI size limit.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchRoot.h"
#include "compat/posix/AtomicFile.h"
#include "imaging/ceph/KranioParameter.h"

namespace {

benchkit::TempRoot& F() {
  static benchkit::TempRoot root("kranio");
  return root;
}

std::string WriteParameters(long lines) {
  std::string text = "[patient]\r\npatnumstr=1001\r\nsurname=Muster\r\n[diag]\r\nReturnDiag=1\r\n";
  for (long n = 1; n <= lines; ++n)
    text += "diag" + std::to_string(n) + "=Klasse II/1, Befund " + std::to_string(n) + "\r\n";
  const auto file = F().path() / "MoxKR.ini";
  (void)compat::posix::WriteFileAtomic(file, text);
  return file.string();
}

void BM_KranioDiagnoses(benchmark::State& state) {
  const long lines = state.range(0);
  const std::string file = WriteParameters(lines);
  for (auto _ : state) {
    std::vector<std::string> diagnoses;
    imaging::ceph::ReadDiagnoses(file, diagnoses);
    if (static_cast<long>(diagnoses.size()) != lines) state.SkipWithError("not every line was read");
    benchmark::DoNotOptimize(diagnoses.data());
  }
  state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_KranioDiagnoses)->Arg(1000)->Arg(8000)->Arg(120000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
