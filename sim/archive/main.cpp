// moxfremd-archive: the simulated document archive program.
//
//   moxfremd-archive -Embedding --automation-socket PATH
//       serves "DORVAK.INTERFACE" (started by the automation client; the root
//       comes from MOXFREMD_ROOT, set by the program script of `init --demo`)
//   moxfremd-archive --root DIR --add-document ARCHIVE-PATIENT-NUMBER FILE [--category C] [--dicom]
//       files a document itself, as if it came in by scanner or mail (with
//       --dicom: through the DICOM interface), and reports it in the XML (the
//       DICOM) integration file for the practice to take over
//   moxfremd-archive --root DIR --report ARCHIVE/DISK/FILE [--dicom]
//       reports a filed document once more, as after a change of its index data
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
               "       moxfremd-archive --root DIR --add-document ARCHIVE-PATIENT-NUMBER FILE [--category C] [--dicom]\n"
               "       moxfremd-archive --root DIR --report ARCHIVE/DISK/FILE [--dicom]\n");
  return 2;
}

int ArchiveIdOf(const std::filesystem::path& root) {
  sim::Ini ini;
  std::string v;
  if (ini.Load((archive_sim::ProgramFolder(root) / "arvelon.ini").string()) && ini.Get("sim", "ArchiveId", v) && !v.empty())
    return std::atoi(v.c_str());
  return 1;
}

std::filesystem::path IntegrationFile(const std::filesystem::path& root, int archiveId, bool dicom) {
  return dicom ? archive_sim::DicomFile(root, archiveId) : archive_sim::ProgramFolder(root) / "Integration" / "KTTREFFE.XML";
}

int AddDocument(const std::filesystem::path& root, const std::string& patient, const std::string& file,
                const std::string& category, bool dicom) {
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
  auto xml = IntegrationFile(root, d.archiveId, dicom);
  if (!archive_sim::AppendToIntegrationFile(xml, {patient, {}, {}, {}}, {d}, dicom)) {
    std::fprintf(stderr, "moxfremd-archive: cannot write %s\n", xml.c_str());
    return 1;
  }
  std::printf("%d/%ld/%ld\n", d.archiveId, d.diskId, archive_sim::kFileOfDocument);
  return 0;
}

int Report(const std::filesystem::path& root, const std::string& reference, bool dicom) {
  int archiveId = 0;
  long diskId = 0, fileId = 0;
  char rest = 0;
  if (std::sscanf(reference.c_str(), "%d/%ld/%ld%c", &archiveId, &diskId, &fileId, &rest) != 3) return Usage();
  archive_sim::Store store(archive_sim::ProgramFolder(root));
  auto d = store.ok() ? store.Find(archiveId, diskId, fileId) : std::nullopt;
  if (!d) {
    std::fprintf(stderr, "moxfremd-archive: no document %s\n", reference.c_str());
    return 1;
  }
  if (!archive_sim::AppendToIntegrationFile(IntegrationFile(root, archiveId, dicom), {d->patientNr, {}, {}, {}}, {*d}, dicom)) {
    std::fprintf(stderr, "moxfremd-archive: cannot write the integration file\n");
    return 1;
  }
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
  std::string root, patient, file, category, reference;
  bool dicom = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--root" && i + 1 < argc) root = argv[++i];
    else if (a == "--add-document" && i + 2 < argc) patient = argv[++i], file = argv[++i];
    else if (a == "--report" && i + 1 < argc) reference = argv[++i];
    else if (a == "--category" && i + 1 < argc) category = argv[++i];
    else if (a == "--dicom") dicom = true;
    else return Usage();
  }
  if (root.empty() || patient.empty() == reference.empty()) return Usage();
  if (!reference.empty()) return Report(root, reference, dicom);
  return AddDocument(root, patient, file, category, dicom);
}
