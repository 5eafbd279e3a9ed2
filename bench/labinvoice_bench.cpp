// Reading and validating a lab invoice against the published 4.5 schema.
//   in-process: the reader (3 groups, 20,000 positions), for profiling;
//   check:      `moxfremd labinvoice check` against `xmllint --noout --stream
//               --schema` (libxml2's streaming validator) and against
//               `xmllint --noout --schema` (its tree), whole process against
//               whole process, 2,000 / 20,000 / 200,000 positions; the runs
//               of one size alternate (each side in turn first) and the
//               ratios are of the medians, with each side's peak memory
//               (bound: 1.0 x the streaming validator's time, 1.5 x its memory).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchRoot.h"
#include "compat/InstallDirs.h"
#include "compat/Services.h"
#include "moxfremd/LabRechKZBV.h"

namespace fs = std::filesystem;

namespace {

const fs::path kStandards = compat::DataDir() / "standards" / "laborabrechnung";
const std::string kSchemaName = "Laborabrechnungsdaten_(KZBV-VDZI-VDDS)_(V4-5).xsd";

// A folder with the schema and an invoice of `positionen` positions.
fs::path MakeInvoice(const fs::path& folder, int positionen) {
  fs::create_directories(folder);
  fs::copy_file(kStandards / kSchemaName, folder / kSchemaName, fs::copy_options::overwrite_existing);
  const fs::path file = folder / ("r" + std::to_string(positionen) + ".xml");
  std::ofstream out(file, std::ios::binary);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Laborabrechnung xsi:noNamespaceSchemaLocation=\""
      << kSchemaName << "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" Version=\"4.5\">\n"
      << "<Rechnung Laborname=\"Labor\" Herstellungsort=\"D-Essen\" Abrechnungsbereich=\"NR\" "
         "Laborlieferdatum=\"2024-03-05\" Laborrechnungsnummer=\"1\" Auftragsnummer=\"289202-600-ZE-8040-30-3\" "
         "Gesamtbetrag_netto=\"0\" Mehrwertsteuer_gesamt=\"0\" Gesamtbetrag_brutto=\"0\">\n";
  for (int g = 0; g < 3; ++g) {
    out << "<MWST-Gruppe Zwischensumme_netto=\"0\" Mehrwertsteuersatz=\"70\" Mehrwertsteuerbetrag=\"0\">\n";
    for (int i = g; i < positionen; i += 3) {
      out << "  <Position Art=\"BEL\" Nummer=\"0010\" Beschreibung=\"Modell Nr. " << i
          << "\" Einzelpreis=\"806\" Menge=\"2000\"/>\n";
    }
    out << "</MWST-Gruppe>\n";
  }
  out << "</Rechnung>\n</Laborabrechnung>\n";
  return file;
}

struct Fixture {
  benchkit::TempRoot root{"labinvoice"};
  fs::path big = MakeInvoice(root.path() / "in", 20000);
  fs::path small = MakeInvoice(root.path() / "in", 300);
};

Fixture& F() {
  static Fixture f;
  return f;
}

void BM_LabRechFromXMLFile(benchmark::State& state) {
  const std::string path = F().big.string();
  for (auto _ : state) {
    CLabRechKZBV rech;
    if (!rech.FromXMLFile(path)) state.SkipWithError(rech.m_ErrorText.c_str());
    benchmark::DoNotOptimize(rech.m_MWSTGruppen[2].m_Positionen.size());
  }
}
// In-process, for profiling the reader; compared with nothing.
BENCHMARK(BM_LabRechFromXMLFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peak resident memory of reading a file in a child process.
long PeakKb(const fs::path& file) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    CLabRechKZBV rech;
    _exit(rech.FromXMLFile(file.string()) ? 0 : 1);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  return usage.ru_maxrss;
}

// A whole process: wall time, peak resident memory, exit code; its
// standard output goes to `out`.
struct Run {
  double seconds = 0;
  long peakKb = 0;
  int rc = -1;
};
Run RunProcess(const std::string& command, const fs::path& out) {
  std::fflush(nullptr);
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", ("exec " + command + " >'" + out.string() + "' 2>&1").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  Run r;
  if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.peakKb = usage.ru_maxrss;
  return r;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// `labinvoice check` of the CLI against both validators of xmllint on the
// same file. A run counts only when it did what it was meant to: the CLI
// printed its three lines (the invoice validated), xmllint said "validates".
void PairedCheck(int positionen, int runs) {
  const fs::path dir = F().root.path() / ("p" + std::to_string(positionen));
  const fs::path file = MakeInvoice(dir, positionen);
  const fs::path root = F().root.path() / "cliroot", out = dir / "out.txt";
  static const bool laidOut = std::system((std::string(MOX_CLI) + " --root '" + root.string() + "' init >/dev/null").c_str()) == 0;
  if (!laidOut) std::abort();
  const std::string schema = "'" + (dir / kSchemaName).string() + "' '" + file.string() + "'";
  struct Side {
    const char* name;
    std::string command;
    const char* mustSay;
    std::vector<double> seconds;
    long peakKb = 0;
  };
  std::vector<Side> sides{
      {"labinvoice check", std::string(MOX_CLI) + " --root '" + root.string() + "' labinvoice check '" + file.string() + "'",
       "TestMussFelder=", {}},
      {"xmllint --stream", "xmllint --noout --stream --schema " + schema, " validates", {}},
      {"xmllint (tree)", "xmllint --noout --schema " + schema, " validates", {}},
  };
  for (int i = 0; i < runs; ++i) {
    for (size_t k = 0; k < sides.size(); ++k) {
      Side& side = sides[(k + static_cast<size_t>(i)) % sides.size()];
      Run r = RunProcess(side.command, out);
      if (Slurp(out).find(side.mustSay) == std::string::npos) {
        std::fprintf(stderr, "%s did not do what it was meant to on %d positions:\n%s\n", side.name, positionen,
                     Slurp(out).c_str());
        std::abort();
      }
      side.seconds.push_back(r.seconds);
      side.peakKb = std::max(side.peakKb, r.peakKb);
    }
  }
  const double base = Median(sides[1].seconds);
  std::printf("%7d positions (%6ld kB):", positionen, static_cast<long>(fs::file_size(file) / 1024));
  for (const Side& side : sides)
    std::printf("  %s %.0f ms %ld kB (x%.2f time, x%.2f memory)", side.name, Median(side.seconds) * 1000, side.peakKb,
                Median(side.seconds) / base, static_cast<double>(side.peakKb) / static_cast<double>(sides[1].peakKb));
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::printf("Whole processes, medians of paired runs; ratios against xmllint --stream (bound 1.0 time, 1.5 memory):\n");
  PairedCheck(2000, 7);
  PairedCheck(20000, 5);
  PairedCheck(200000, 3);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("peak RSS reading 300 positions: %ld kB, 20000 positions: %ld kB (file %ld kB)\n",
              PeakKb(F().small), PeakKb(F().big), static_cast<long>(fs::file_size(F().big) / 1024));
  benchmark::Shutdown();
  return 0;
}
