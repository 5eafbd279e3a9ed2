// Reading and validating a lab invoice (3 groups, 20,000 positions) against
// the published 4.5 schema, next to `xmllint --noout --schema` on the same
// file in the same run. The reader should take at most 1.3 times as long.
// Peak memory of both is printed for a small and a large file: the reader
// streams, so it should not grow with the file.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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

int Xmllint(const fs::path& file) {
  const std::string cmd = "xmllint --noout --schema '" + (file.parent_path() / kSchemaName).string() + "' '" +
                          file.string() + "' 2>/dev/null";
  return std::system(cmd.c_str());
}

void BM_LabRechFromXMLFile(benchmark::State& state) {
  const std::string path = F().big.string();
  for (auto _ : state) {
    CLabRechKZBV rech;
    if (!rech.FromXMLFile(path)) state.SkipWithError(rech.m_ErrorText.c_str());
    benchmark::DoNotOptimize(rech.m_MWSTGruppen[2].m_Positionen.size());
  }
}
BENCHMARK(BM_LabRechFromXMLFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: a process of its own, as a user would run it.
void BM_XmllintSchema(benchmark::State& state) {
  for (auto _ : state) {
    if (Xmllint(F().big) != 0) state.SkipWithError("xmllint refused the file");
  }
}
BENCHMARK(BM_XmllintSchema)->Unit(benchmark::kMillisecond)->UseRealTime();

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

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("peak RSS reading 300 positions: %ld kB, 20000 positions: %ld kB (file %ld kB)\n",
              PeakKb(F().small), PeakKb(F().big), static_cast<long>(fs::file_size(F().big) / 1024));
  benchmark::Shutdown();
  return 0;
}
