#include "store/PracticeStore.h"

#include <postgresql/libpq-fe.h>

#include "compat/PathMap.h"
#include "compat/RootSetup.h"
#include "compat/posix/AtomicFile.h"
#include "store/Migrations.h"

namespace store {
namespace {

using support::Errc;

support::Status SetUpDatabase(const compat::RootSetupOptions& options) {
  if (!options.database.empty()) {
    if (auto st = SetPracticeDatabaseLocation(options.database); !st) return st;
  }
  auto conn = OpenPracticeStore(OpenMode::ReadWrite);
  if (!conn) return conn.error();
  return {};
}

const compat::RootSetupRegistrar g_database(200, "practice database", SetUpDatabase);

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::filesystem::path PracticeDatabasePath() { return compat::RootDir() / "practice.sqlite"; }
std::filesystem::path PracticeUrlPath() { return compat::RootDir() / "practice.url"; }

support::Status CheckDatabaseLocation(const std::string& location) {
  if (location == kSqliteLocation) return {};
  if (!StartsWith(location, "postgresql://") && !StartsWith(location, "postgres://"))
    return support::MakeError(Errc::InvalidArgument, "the database must be 'sqlite' or a PostgreSQL URI (postgresql://...)");
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(location.c_str(), &error);
  if (!options) {
    std::string why = error ? error : "out of memory";
    PQfreemem(error);
    while (!why.empty() && why.back() == '\n') why.pop_back();
    return support::MakeError(Errc::InvalidArgument, "the database URI is not valid: " + why);
  }
  bool password = false;
  for (PQconninfoOption* o = options; o->keyword; ++o)
    if (std::string_view(o->keyword) == "password" && o->val && *o->val) password = true;
  PQconninfoFree(options);
  if (password)
    return support::MakeError(Errc::InvalidArgument,
                              "the database URI holds a password; the workstation root keeps no password: "
                              "give it in ~/.pgpass, PGPASSFILE or a service file instead");
  return {};
}

std::string PracticeDatabaseLocation() {
  auto bytes = compat::posix::ReadWholeFile(PracticeUrlPath(), 64 * 1024);
  if (!bytes) return kSqliteLocation;
  std::string line = bytes->substr(0, bytes->find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line.empty() ? kSqliteLocation : line;
}

support::Status SetPracticeDatabaseLocation(const std::string& location) {
  if (auto st = CheckDatabaseLocation(location); !st) return st;
  std::error_code ec;
  if (location == kSqliteLocation) {
    std::filesystem::remove(PracticeUrlPath(), ec);
    if (ec) return support::MakeError(Errc::Io, "cannot remove " + PracticeUrlPath().string() + ": " + ec.message());
    return {};
  }
  return compat::posix::WriteFileAtomic(PracticeUrlPath(), location + "\n");
}

bool PracticeDatabasePresent() {
  std::error_code ec;
  return PracticeDatabaseLocation() != kSqliteLocation || std::filesystem::exists(PracticeDatabasePath(), ec);
}

support::Result<std::unique_ptr<Connection>> OpenDatabase(const std::string& location, OpenMode mode,
                                                          std::chrono::milliseconds writerWait) {
  support::Result<std::unique_ptr<Connection>> conn = support::MakeError(Errc::Internal, "not opened");
  if (location == kSqliteLocation) {
    auto path = PracticeDatabasePath();
    if (mode == OpenMode::ReadOnly && !std::filesystem::exists(path))
      return support::MakeError(Errc::NotFound, "no practice database at " + path.string());
    conn = OpenSqlite(path, mode, writerWait);
  } else {
    conn = OpenPostgres(location, mode, writerWait);
  }
  if (!conn) return conn.error();
  if (mode == OpenMode::ReadWrite) {
    auto version = Migrate(**conn);
    if (!version) return version.error();
  }
  return conn;
}

support::Result<std::unique_ptr<Connection>> OpenPracticeStore(OpenMode mode, std::chrono::milliseconds writerWait) {
  return OpenDatabase(PracticeDatabaseLocation(), mode, writerWait);
}

}  // namespace store
