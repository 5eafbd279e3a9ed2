// `moxfremd init --demo`: the recording program (mox-recorder) stands in for
// the workstation's viewers: it is registered in the root's file
// associations as the opener of ".rtf", ".pdf", ".txt" and of "http"/"https"
// addresses, and records every file or address it is asked to open in
// C:\Programme\MoxOeffnen\geoeffnet.log. The demo letter templates
// (rtfvorlagen\ of the data folder) go into the database-held template folder.
#include <filesystem>
#include <system_error>

#include "compat/InstallDirs.h"
#include "compat/PathMap.h"
#include "compat/ProgramScript.h"
#include "compat/RootSetup.h"
#include "compat/ShellAssociation.h"
#include "compat/posix/AtomicFile.h"
#include "documents/RtfLetter.h"
#include "host/dbfiles/DBFiles.h"
#include "host/records/KtDatabase.h"

namespace documents {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOpenerExe = "C:\\Programme\\MoxOeffnen\\oeffnen.exe";
constexpr const char* kOpenerLog = "C:\\Programme\\MoxOeffnen\\geoeffnet.log";
constexpr const char* kDocumentProgId = "MoxDemo.Dokument";

support::Status RegisterRecorder(const compat::RootSetupOptions& options) {
  if (!options.demo) return {};
  fs::path recorder = compat::FindPlugin("MOXFREMD_RECORDER", "mox-recorder");
  if (recorder.empty()) return support::MakeError(support::Errc::NotFound, "the recording program mox-recorder is missing");
  auto st = compat::InstallProgramScript({kOpenerExe, recorder, {{"MOXREC_LOG", compat::MapPath(kOpenerLog).string()}}, {}, {}});
  const std::string command = std::string("\"") + kOpenerExe + "\" \"%1\"";
  if (st) st = compat::RegisterOpenCommand(kDocumentProgId, command);
  for (const char* ext : {".rtf", ".pdf", ".txt"})
    if (st) st = compat::RegisterFileType(ext, kDocumentProgId);
  for (const char* scheme : {"http", "https"})
    if (st) st = compat::RegisterOpenCommand(scheme, command);
  return st;
}

support::Status InstallDemoTemplates(const compat::RootSetupOptions& options) {
  if (!options.demo) return {};
  if (auto st = host::EnsurePracticeDatabase(); !st) return st;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(compat::DataDir() / "rtfvorlagen", ec)) {
    auto bytes = compat::posix::ReadWholeFile(entry.path());
    if (!bytes) return bytes.error();
    auto target = TemplatePath(entry.path().filename().string());
    if (!target) return target.error();
    if (!SaveTextFileDB(*target, *bytes))
      return support::MakeError(support::Errc::Io, "cannot store template " + *target + ": " + GetLastDBFileError());
  }
  if (ec) return support::MakeError(support::Errc::NotFound, "no demo letter templates: " + ec.message());
  return {};
}

const compat::RootSetupRegistrar g_opener(590, "recording program as document and web opener", RegisterRecorder);
const compat::RootSetupRegistrar g_templates(591, "demo letter templates", InstallDemoTemplates);

}  // namespace
}  // namespace documents
