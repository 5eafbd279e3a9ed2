// Reading an imaging program's answer file (one section of 14 keys per
// picture, as `vddsmedia take` reads it): once through a profile snapshot,
// against a read of the whole file per key as before. items/s is pictures
// per second; it stays flat when the cost grows linearly with the pictures.
// The largest case, 9,000 pictures (about 4.0 MB), stays under the INI size
// limit, and every value read is checked against the one written.
// Release build, 2 shared cores: read once, 1,000 pictures 18 ms, 2,000 55 ms;
// a read per key, 100 pictures 0.75 s, 200 pictures 2.7 s (the square).
#include <benchmark/benchmark.h>

#include <string>

#include "BenchRoot.h"
#include "compat/Profile.h"
#include "compat/posix/AtomicFile.h"

namespace {

const char* const kKeys[] = {"BVS",  "MMOID", "DATE",        "PATIMESTAMP", "TYPE",    "TYPENR",  "TEETH",
                             "XRAYMS", "XRAYCURRENT", "XRAYVOLTAGE", "EXT", "PAVSHORTREM", "COMMENT", "PREGNANCY"};

benchkit::TempRoot& F() {
  static benchkit::TempRoot root("answer");
  return root;
}

std::string Expected(const char* key, long picture) { return std::string("value of ") + key + " " + std::to_string(picture); }

// The answer file of `pictures` pictures; empty when it would pass the INI
// size limit (a file the reader refuses unread measures nothing).
std::string WriteAnswer(long pictures) {
  std::string text = "[PATIENT]\r\nERRORLEVEL=0\r\n[MMOS]\r\nCOUNT=" + std::to_string(pictures) + "\r\n";
  for (long n = 1; n <= pictures; ++n) {
    text += "[MMO" + std::to_string(n) + "]\r\n";
    for (const char* k : kKeys) text += std::string(k) + "=" + Expected(k, n) + "\r\n";
  }
  if (text.size() > compat::kMaxProfileFileSize) return {};
  const auto file = F().path() / "answer.dat";
  (void)compat::posix::WriteFileAtomic(file, text);
  return file.string();
}

// Reads every key of every picture; a value other than the one written
// ends the benchmark with an error.
template <class Read>
void ReadAll(benchmark::State& state, const std::string& file, Read read) {
  const long pictures = state.range(0);
  if (file.empty()) {
    state.SkipWithError("the answer file would pass the INI size limit");
    return;
  }
  bool wrong = false;
  for (auto _ : state) {
    for (long n = 1; n <= pictures; ++n) {
      const std::string section = "MMO" + std::to_string(n);
      for (const char* k : kKeys) wrong |= read(section, k) != Expected(k, n);
    }
  }
  if (wrong) state.SkipWithError("a value read is not the one written");
  state.SetItemsProcessed(state.iterations() * pictures);
}

void BM_AnswerReadOnce(benchmark::State& state) {
  const std::string file = WriteAnswer(state.range(0));
  std::unique_ptr<compat::profile::Snapshot> snap;
  ReadAll(state, file, [&](const std::string& section, const char* key) {
    if (section == "MMO1" && key == kKeys[0]) snap = std::make_unique<compat::profile::Snapshot>(file);
    return snap->ReadString(section, key);
  });
}
BENCHMARK(BM_AnswerReadOnce)->Arg(100)->Arg(1000)->Arg(2000)->Arg(9000)->Unit(benchmark::kMillisecond);

void BM_AnswerReadPerKey(benchmark::State& state) {
  const std::string file = WriteAnswer(state.range(0));
  ReadAll(state, file, [&](const std::string& section, const char* key) { return compat::profile::ReadString(file, section, key); });
}
BENCHMARK(BM_AnswerReadPerKey)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
