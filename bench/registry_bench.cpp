// The cost of one registry read against the size of the hive it reads (every
// call reads the hive file afresh): a chain of keys as deep as allowed, a hive
// of many sibling keys, and a key of many values. The bytes/s column is the
// hive file read per second; it stays flat when the cost grows linearly.
// Release build, 2 shared cores: the 512-level chain (8.3 MB hive) reads at
// 108 MB/s like the 64-level one (130 KB); values 1,024 -> 65,536 in one key
// 33 -> 26 MB/s; sibling keys 1,024 -> 16,384 at 34 -> 32 MB/s, then 11 MB/s
// at 65,536 and 8 MB/s at 262,144 (12.7 MB). The drop past 16,384 keys is
// the memory system, not the work: a profile of that run spends half its
// time in page faults and malloc for the freshly built tree, and the key
// steps (find, create) are the same per key.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "compat/Registry.h"
#include "BenchRoot.h"
#include "compat/Services.h"
#include "compat/posix/AtomicFile.h"

namespace fs = std::filesystem;
using namespace compat;

namespace {

benchkit::TempRoot& F() {
  static benchkit::TempRoot root("registry");
  return root;
}

// Writes the hive, then times opening `key` and reading its value "v".
void TimeRead(benchmark::State& state, const std::string& hiveText, const std::string& key, const char* value) {
  F();
  if (!posix::WriteFileAtomic(F().path() / "system.reg", hiveText)) return state.SkipWithError("cannot write the hive");
  for (auto _ : state) {
    HKEY k = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
      return state.SkipWithError("key not found");
    BYTE data[64];
    DWORD size = sizeof data;
    if (RegQueryValueEx(k, value, nullptr, nullptr, data, &size) != ERROR_SUCCESS) state.SkipWithError("value not found");
    RegCloseKey(k);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(hiveText.size()));
  state.counters["hive_KB"] = static_cast<double>(hiveText.size()) / 1024;
}

// A chain of keys with names of 64 characters, every key written out as a
// hive keeps it (its full path on its own line).
void BM_ReadDeepestKey(benchmark::State& state) {
  const auto depth = static_cast<size_t>(state.range(0));
  std::string text = "REGEDIT4\r\n", path;
  for (size_t i = 0; i < depth; ++i) {
    path += (i ? "\\" : "") + std::string(63, 'k') + std::to_string(i % 10);
    text += "\r\n[HKEY_LOCAL_MACHINE\\" + path + "]\r\n";
  }
  text += "\"v\"=\"1\"\r\n";
  TimeRead(state, text, path, "v");
}
BENCHMARK(BM_ReadDeepestKey)->Arg(64)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);

void BM_ReadAmongSiblings(benchmark::State& state) {
  const auto keys = state.range(0);
  std::string text = "REGEDIT4\r\n";
  for (int64_t i = 0; i < keys; ++i) text += "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\K" + std::to_string(i) + "]\r\n\"v\"=\"1\"\r\n";
  TimeRead(state, text, "SOFTWARE\\K" + std::to_string(keys / 2), "v");
}
BENCHMARK(BM_ReadAmongSiblings)->RangeMultiplier(4)->Range(1024, 262144)->Unit(benchmark::kMillisecond);

void BM_ReadAmongValues(benchmark::State& state) {
  const auto values = state.range(0);
  std::string text = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\K]\r\n";
  for (int64_t i = 0; i < values; ++i) text += "\"v" + std::to_string(i) + "\"=\"1\"\r\n";
  TimeRead(state, text, "SOFTWARE\\K", ("v" + std::to_string(values / 2)).c_str());
}
BENCHMARK(BM_ReadAmongValues)->RangeMultiplier(4)->Range(1024, 65536)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
