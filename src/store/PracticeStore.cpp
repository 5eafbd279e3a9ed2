#include "store/PracticeStore.h"

#include "compat/PathMap.h"
#include "compat/RootSetup.h"
#include "store/Migrations.h"

namespace store {
namespace {

support::Status SetUpDatabase(const compat::RootSetupOptions&) {
  auto conn = OpenPracticeStore(OpenMode::ReadWrite);
  if (!conn) return conn.error();
  return {};
}

const compat::RootSetupRegistrar g_database(200, "practice database", SetUpDatabase);

}  // namespace

std::filesystem::path PracticeDatabasePath() { return compat::RootDir() / "practice.sqlite"; }

support::Result<std::unique_ptr<Connection>> OpenPracticeStore(OpenMode mode, std::chrono::milliseconds writerWait) {
  auto path = PracticeDatabasePath();
  if (mode == OpenMode::ReadOnly && !std::filesystem::exists(path))
    return support::MakeError(support::Errc::NotFound, "no practice database at " + path.string());
  auto conn = OpenSqlite(path, mode, writerWait);
  if (!conn) return conn.error();
  if (mode == OpenMode::ReadWrite) {
    auto version = Migrate(**conn);
    if (!version) return version.error();
  }
  return conn;
}

}  // namespace store
