/*
 * Decides where a workstation root's practice database lives, how that location is shown, and
 * opens it. The location is "sqlite" or a PostgreSQL URI taken from the first line of
 * practice.url. SetPracticeDatabaseLocation checks the URI with CheckDatabaseLocation, then writes
 * the file or removes it for "sqlite". DisplayedDatabaseLocation masks secret values for display.
 * OpenDatabase picks the backend by location and migrates the database when it is opened
 * read-write.
 */
#include "store/PracticeStore.h"

#include <string_view>
#include <vector>

#include "compat/PathMap.h"
#include "compat/posix/AtomicFile.h"
#include "store/Migrations.h"
#include "store/PostgresModule.h"

namespace store {
namespace {

using support::Errc;

// rfind starting at position 0 can only match at the very start.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::filesystem::path PracticeDatabasePath() { return compat::RootDir() / "practice.sqlite"; }
std::filesystem::path PracticeUrlPath() { return compat::RootDir() / "practice.url"; }

support::Status CheckDatabaseLocation(const std::string& location) {
  if (location == kSqliteLocation) return {};
  if (!StartsWith(location, "postgresql://") && !StartsWith(location, "postgres://"))
    return support::MakeError(Errc::InvalidArgument, "the database must be 'sqlite' or a PostgreSQL URI (postgresql://...)");
  // libpq ends the user part at the first '@' or '/': an '@' behind a '/'
  // is most likely a password holding a '/', which libpq would take for
  // the host name.
  const size_t authority = location.find("://") + 3;
  const size_t slash = location.find('/', authority);
  if (slash != std::string::npos && location.find('@', slash) < location.find('?', slash))
    return support::MakeError(Errc::InvalidArgument,
                              "the database URI has an '@' behind the host (write it as %40 in a database name); "
                              "the workstation root keeps no password");
  // A non-empty result is taken as the secret parameters the URI holds and is named in the
  // message; a parse failure is returned as it is.
  auto secrets = PostgresSecretParameters(location);
  if (!secrets) return secrets.error();
  if (!secrets->empty())
    return support::MakeError(Errc::InvalidArgument,
                              "the database URI holds a password (" + *secrets +
                                  "); the workstation root keeps no password: "
                                  "give it in ~/.pgpass, PGPASSFILE or a service file instead");
  return {};
}

std::string DisplayedDatabaseLocation(const std::string& location) {
  if (location == kSqliteLocation) return location;
  const size_t scheme = location.find("://");
  // Text without "://" (a key=value string, say) is not shown at all.
  if (scheme == std::string::npos) return "(not a PostgreSQL URI, not shown)";
  if (auto parsed = PostgresSecretParameters(location); !parsed)
    return parsed.error().code == Errc::Unsupported ? "(the PostgreSQL backend is not loaded, not shown)"
                                                    : "(not a valid PostgreSQL URI, not shown)";
  // The user part ends at the first '@' before any '/', as libpq reads it;
  // an '@' behind a '/' but before the parameters ends it too, so that a
  // password holding a '/' (libpq would take it for the host) is not shown.
  std::string out = location.substr(0, scheme + 3);
  size_t i = scheme + 3;
  // The user part ends at whichever of '@' or '/' comes first.
  size_t at = location.find_first_of("@/", i);
  if (at != std::string::npos && location[at] == '/') {
    const size_t query = location.find('?', at);
    at = location.rfind('@', query == std::string::npos ? std::string::npos : query);
    // An '@' found before the authority cannot end a user part.
    if (at != std::string::npos && at < i) at = std::string::npos;
  }
  if (at != std::string::npos) {
    const size_t colon = location.find(':', i);
    // A ':' before the '@' means a password follows: "u:p@" becomes "u:***@", while "u@" is kept
    // whole.
    out += colon < at ? location.substr(i, colon + 1 - i) + "***@" : location.substr(i, at + 1 - i);
    i = at + 1;
  }
  const size_t query = location.find('?', i);
  // The host and path are copied, along with the '?' when there is one.
  out += location.substr(i, query == std::string::npos ? std::string::npos : query + 1 - i);
  if (query == std::string::npos) return out;
  // Parameters: each "name=value" between '&'; a secret's value goes.
  for (size_t p = query + 1; p <= location.size();) {
    size_t end = location.find('&', p);
    if (end == std::string::npos) end = location.size();
    const std::string pair = location.substr(p, end - p);
    const size_t eq = pair.find('=');
    // libpq decodes the name ("ssl%70assword" is sslpassword).
    auto secret = eq == std::string::npos ? support::Result<std::string>(std::string())
                                          : PostgresSecretParameters("postgresql:///?" + pair.substr(0, eq) + "=x");
    // When the backend is not loaded (Unsupported), the name cannot be checked, so its value is
    // hidden anyway.
    if (secret ? !secret->empty() : secret.error().code == Errc::Unsupported)
      out += pair.substr(0, eq + 1) + "***";
    else
      out += pair;
    // The '&' is put back between pairs but not after the last one.
    if (end < location.size()) out += '&';
    p = end + 1;
  }
  return out;
}

std::string PracticeDatabaseLocation() {
  // A missing or unreadable file, or one above 64 KiB, means the SQLite database.
  auto bytes = compat::posix::ReadWholeFile(PracticeUrlPath(), 64 * 1024);
  if (!bytes) return kSqliteLocation;
  // Only the first line counts, with trailing CR and blanks trimmed; an empty line means "sqlite".
  std::string line = bytes->substr(0, bytes->find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line.empty() ? kSqliteLocation : line;
}

support::Status SetPracticeDatabaseLocation(const std::string& location) {
  if (auto st = CheckDatabaseLocation(location); !st) return st;
  std::error_code ec;
  if (location == kSqliteLocation) {
    // std::filesystem::remove reports no error for a file that is already gone, so switching to
    // "sqlite" twice succeeds.
    std::filesystem::remove(PracticeUrlPath(), ec);
    if (ec) return support::MakeError(Errc::Io, "cannot remove " + PracticeUrlPath().string() + ": " + ec.message());
    return {};
  }
  return compat::posix::WriteFileAtomic(PracticeUrlPath(), location + "\n");
}

bool PracticeDatabasePresent() {
  std::error_code ec;
  // A URI counts as present without connecting to the server.
  return PracticeDatabaseLocation() != kSqliteLocation || std::filesystem::exists(PracticeDatabasePath(), ec);
}

support::Result<std::unique_ptr<Connection>> OpenDatabase(const std::string& location, OpenMode mode,
                                                          const SessionLimits& limits) {
  // This placeholder is replaced in both branches below.
  support::Result<std::unique_ptr<Connection>> conn = support::MakeError(Errc::Internal, "not opened");
  if (location == kSqliteLocation) {
    auto path = PracticeDatabasePath();
    // Checked here so that the error names the missing path.
    if (mode == OpenMode::ReadOnly && !std::filesystem::exists(path))
      return support::MakeError(Errc::NotFound, "no practice database at " + path.string());
    conn = OpenSqlite(path, mode, limits.writerWait);
  } else {
    conn = OpenPostgres(location, mode, limits);
  }
  if (!conn) return conn.error();
  // Only a read-write open migrates; a read-only open sees the schema as it is.
  if (mode == OpenMode::ReadWrite) {
    auto version = Migrate(**conn);
    if (!version) return version.error();
  }
  return conn;
}

support::Result<std::unique_ptr<Connection>> OpenPracticeStore(OpenMode mode, const SessionLimits& limits) {
  return OpenDatabase(PracticeDatabaseLocation(), mode, limits);
}

}  // namespace store
