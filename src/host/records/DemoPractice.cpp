// `moxfremd init --demo`: loads the demo practice (demo-practice.json of the
// data folder, or the file named by MOX_DEMO_PRACTICE) into the fresh
// practice database. Its system record names the current practice and
// mandant, so a demo root opens with that working context on workstation 1.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "compat/InstallDirs.h"
#include "compat/RootSetup.h"
#include "compat/posix/AtomicFile.h"
#include "host/records/DemoPractice.h"
#include "host/records/PracticeJson.h"
#include "host/records/ZPat.h"
#include "store/PracticeStore.h"

namespace host {

std::filesystem::path DemoPracticeFile() {
  if (const char* env = std::getenv("MOX_DEMO_PRACTICE"); env && *env) return env;
  return compat::DataDir() / "demo-practice.json";
}

namespace {

support::Status LoadDemoPractice(const compat::RootSetupOptions& options) {
  if (!options.demo) return {};
  auto file = DemoPracticeFile();
  auto json = compat::posix::ReadWholeFile(file);
  if (!json) return support::MakeError(support::Errc::NotFound, "demo practice not found: " + file.string());
  auto conn = store::OpenPracticeStore(store::OpenMode::ReadWrite);
  if (!conn) return conn.error();
  CKtDatabase db(false);
  db.Attach(std::move(*conn));
  // Demo records replace records of the same key: loaded into a practice in
  // use they would reset its patients (on a shared database for every
  // workstation), so they go only into a practice without patients.
  CZPat pat(db);
  pat.SetKey(1);
  pat.SetForwardOnly(true);
  if (int st = pat.GetAll(); st == kKtOk)
    return support::MakeError(support::Errc::InvalidArgument,
                              "the practice already holds patients; demo data go only into an empty practice "
                              "(run init without --demo to set up this workstation)");
  else if (st != kKtEndOfFile && st != kKtNotFound)
    return support::MakeError(support::Errc::Io, "the practice's patients cannot be read: " + pat.LastError());
  auto stored = ImportPracticeJson(db, *json);
  if (!stored) return support::MakeError(stored.error().code, file.filename().string() + ": " + stored.error().message);
  return {};
}

const compat::RootSetupRegistrar g_demoPractice(250, "demo practice", LoadDemoPractice);

}  // namespace
}  // namespace host
