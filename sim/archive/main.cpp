// moxfremd-archive: the simulated document archive program.
//
//   moxfremd-archive -Embedding --automation-socket PATH
//       serves "DORVAK.INTERFACE" (started by the automation client; the root
//       comes from MOXFREMD_ROOT, set by the program script of `init --demo`)
//   moxfremd-archive --root DIR --add-document ARCHIVE-PATIENT-NUMBER FILE [--category C]
//       files a document itself, as if it came in by scanner or mail, and
//       reports it in the XML integration file for the practice to take over
//
// Settings: <root>/drive_c/Programme/Kelto/Arvelon/arvelon.ini, section [sim]
// (ArchiveFiles.h). Documents: archive.sqlite and docs/ in the same folder.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ArchiveFiles.h"
#include "ArchiveMethods.h"
#include "ArchiveStore.h"
#include "SimIni.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: moxfremd-archive -Embedding --automation-socket PATH\n"
               "       moxfremd-archive --root DIR --add-document ARCHIVE-PATIENT-NUMBER FILE [--category C]\n");
  return 2;
}

int ArchiveIdOf(const std::filesystem::path& root) {
  sim::Ini ini;
  std::string v;
  if (ini.Load((archive_sim::ProgramFolder(root) / "arvelon.ini").string()) && ini.Get("sim", "ArchiveId", v) && !v.empty())
    return std::atoi(v.c_str());
  return 1;
}

int AddDocument(const std::filesystem::path& root, const std::string& patient, const std::string& file,
                const std::string& category) {
  archive_sim::Store store(archive_sim::ProgramFolder(root));
  archive_sim::StoredDocument d;
  d.archiveId = ArchiveIdOf(root);
  d.patientNr = patient;
  d.category = category;
  d.label = std::filesystem::path(file).filename().string();
  d.folder = "Eingang";
  if (!store.ok() || !store.Add(d, file)) {
    std::fprintf(stderr, "moxfremd-archive: cannot file %s\n", file.c_str());
    return 1;
  }
  auto xml = archive_sim::ProgramFolder(root) / "Integration" / "KTTREFFE.XML";
  if (!archive_sim::AppendToIntegrationFile(xml, {patient, {}, {}, {}}, {d})) {
    std::fprintf(stderr, "moxfremd-archive: cannot write %s\n", xml.c_str());
    return 1;
  }
  std::printf("%d/%ld/%ld\n", d.archiveId, d.diskId, archive_sim::kFileOfDocument);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (auto socket = compat::automation::AutomationSocketArgument(argc, argv)) {
    const char* root = std::getenv("MOXFREMD_ROOT");
    if (!root || !*root) return Usage();
    std::filesystem::path rootPath = root;
    compat::automation::AutomationServer server([rootPath] { return archive_sim::MakeArchiveObject(rootPath); });
    return server.Run({*socket});
  }
  std::string root, patient, file, category;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--root" && i + 1 < argc) root = argv[++i];
    else if (a == "--add-document" && i + 2 < argc) patient = argv[++i], file = argv[++i];
    else if (a == "--category" && i + 1 < argc) category = argv[++i];
    else return Usage();
  }
  if (root.empty() || patient.empty()) return Usage();
  return AddDocument(root, patient, file, category);
}
