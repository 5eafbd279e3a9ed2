// Start-up of a CLI call against the reference start-up `sqlite3 :memory:
// 'select 1'`: each is a whole process started the same way (posix_spawn,
// output to /dev/null), the two run alternately round by round so that the
// machine's state touches both alike, and the CPU time (user + system, from
// wait4) and the wall time of every run is taken. Prints the medians and the
// ratio of the CPU times.
//
//   startup_bench [ROUNDS]      (default 300)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/Number.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Sample {
  double cpuMs = 0;
  double wallMs = 0;
};

// Runs argv[0] (looked up on PATH) to the end; false when it did not exit 0.
bool RunOnce(const std::vector<std::string>& args, Sample& sample) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid) return false;
  sample.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  sample.cpuMs = ms(ru.ru_utime) + ms(ru.ru_stime);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

struct Side {
  std::string name;
  std::vector<std::string> args;
  std::vector<double> cpu, wall;
};

}  // namespace

int main(int argc, char** argv) {
  int rounds = 300;
  if (argc > 1) {
    auto n = support::ParseInteger(argv[1], 1, 100000);
    if (!n) {
      std::fprintf(stderr, "usage: startup_bench [ROUNDS]\n");
      return 2;
    }
    rounds = static_cast<int>(*n);
  }
  const fs::path root = fs::temp_directory_path() / ("moxbench-startup-" + std::to_string(::getpid()));
  Sample s;
  if (!RunOnce({MOX_CLI, "--root", root.string(), "init"}, s)) {
    std::fprintf(stderr, "startup_bench: moxfremd init failed\n");
    return 1;
  }
  std::vector<Side> sides = {
      {"sqlite3 :memory: 'select 1'", {"sqlite3", ":memory:", "select 1"}, {}, {}},
      {"moxfremd paths", {MOX_CLI, "--root", root.string(), "paths"}, {}, {}},
      {"moxfremd patients (SQLite)", {MOX_CLI, "--root", root.string(), "patients"}, {}, {}},
  };
  int status = 0;
  // A first round unmeasured: every file is in the page cache after it.
  for (auto& side : sides)
    if (!RunOnce(side.args, s)) {
      std::fprintf(stderr, "startup_bench: %s failed\n", side.name.c_str());
      status = 1;
    }
  for (int r = 0; r < rounds && status == 0; ++r)
    for (auto& side : sides) {
      if (!RunOnce(side.args, s)) status = 1;
      side.cpu.push_back(s.cpuMs);
      side.wall.push_back(s.wallMs);
    }
  std::error_code ec;
  fs::remove_all(root, ec);
  if (status != 0) return status;
  const double refCpu = Median(sides[0].cpu);
  std::printf("%d rounds, each side once per round; medians of CPU (user + system) and wall time\n", rounds);
  for (const auto& side : sides)
    std::printf("%-28s cpu %6.2f ms  wall %6.2f ms  cpu ratio %.2f x\n", side.name.c_str(), Median(side.cpu),
                Median(side.wall), refCpu > 0 ? Median(side.cpu) / refCpu : 0.0);
  return 0;
}
