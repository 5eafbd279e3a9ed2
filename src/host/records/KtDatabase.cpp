/*
 * Holds the process-wide practice database connections, one writable and one read-only, together
 * with the working-context globals loaded from the system and practice records.
 * OpenPracticeDatabase opens the writer and then the reader, closes the writer again if the reader
 * fails, and then loads the context. EnsurePracticeDatabase does this only after the workstation
 * has been confirmed for this root. ClosePracticeDatabase closes both connections and clears the
 * context. The file also registers the init step that sets up the practice database, and it builds
 * the session limits from the machine settings.
 */
#include "host/records/KtDatabase.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "compat/RootSetup.h"
#include "host/Trace.h"
#include "host/Workstation.h"
#include "host/records/Workstations.h"
#include "host/records/ZPraxis.h"
#include "store/PracticeStore.h"
#include "support/CodePage.h"
#include "support/Number.h"

// Both connections share one set of session limits; the constructor flag gives the mode Open uses,
// with true for the read-only connection that reads the context.
CKtDatabase dbDatabase(false);
CKtDatabase dbDatabaseRO(true);

std::string dbPraxisId;
std::string dbMdId;
std::string dbPId;
std::string gcsAktPat;
std::string dbLfdInstanz;
std::string dbLfdWorkstation;
std::string dbKundenNr;
std::string dbExternPraxisId;
std::string dbGematikMandantId;
std::string dbRAVIKV3LocationId;
bool dbQuilonGlobal = false;
bool dbDemoversion = false;
bool dbSchulversion = false;

namespace {

// The root's practice database: made (SQLite) or laid out on the one given
// and migrated. A new location is kept only once its database opened, so a
// root never names a database it could not reach. A root that already has a
// practice database keeps it: set up again on another one it would show a
// new, empty practice instead of its own (and a PostgreSQL workstation would
// leave the shared practice without a word).
support::Status SetUpDatabase(const compat::RootSetupOptions& options) {
  // Without a given location, init only checks that the current database opens, and it saves
  // nothing.
  const std::string location = options.database.empty() ? store::PracticeDatabaseLocation() : options.database;
  if (!options.database.empty()) {
    if (auto st = store::CheckDatabaseLocation(location); !st) return st;
    const std::string current = store::PracticeDatabaseLocation();
    // Refuses to move a root that already holds a database to a different location; giving the
    // current location again passes.
    if (location != current && store::PracticeDatabasePresent())
      return support::MakeError(
          support::Errc::InvalidArgument,
          "the root already uses the practice database " +
              (current == store::kSqliteLocation ? store::PracticeDatabasePath().string()
                                                 : store::DisplayedDatabaseLocation(current)) +
              "; init does not move a root to another database (make a new root for it, or move this one "
              "with `moxfremd db copy --to URL --switch`)");
  }
  // The database is opened before the location is saved, so a failed open leaves the root's
  // setting as it was.
  auto conn = store::OpenDatabase(location, store::OpenMode::ReadWrite, host::PracticeDatabaseLimits());
  if (!conn) return conn.error();
  if (options.database.empty()) return {};
  return store::SetPracticeDatabaseLocation(location);
}

// Registered with 200, below the 250 used by the demo practice step.
const compat::RootSetupRegistrar g_database(200, "practice database", SetUpDatabase);

}  // namespace

support::Status CKtDatabase::Open() {
  // Closing first lets Open replace a live connection; on failure the object stays closed.
  Close();
  auto conn = store::OpenPracticeStore(m_readOnly ? store::OpenMode::ReadOnly : store::OpenMode::ReadWrite,
                                       host::PracticeDatabaseLimits());
  if (!conn) return conn.error();
  m_connection = std::move(*conn);
  return {};
}

namespace host {

// Each limit takes its machine setting in the unit its name states: milliseconds for the writer
// wait and statement limit, seconds for the connect time-out and keepalive.
store::SessionLimits PracticeDatabaseLimits() {
  using std::chrono::milliseconds, std::chrono::seconds;
  store::SessionLimits limits;
  limits.writerWait = milliseconds(GetMoxMachineNumber(kDbWriterWaitMs));
  limits.connectTimeout = seconds(GetMoxMachineNumber(kDbConnectTimeoutS));
  limits.statementLimit = milliseconds(GetMoxMachineNumber(kDbStatementTimeoutMs));
  limits.keepalive = seconds(GetMoxMachineNumber(kDbKeepaliveS));
  return limits;
}

namespace {

// Resets every context global, so no context from an earlier practice or a failed load survives.
void ClearContext() {
  for (std::string* s : {&dbPraxisId, &dbMdId, &dbPId, &gcsAktPat, &dbLfdInstanz, &dbLfdWorkstation, &dbKundenNr, &dbExternPraxisId,
                         &dbGematikMandantId, &dbRAVIKV3LocationId})
    s->clear();
  dbQuilonGlobal = dbDemoversion = dbSchulversion = false;
}

}  // namespace

support::Status LoadWorkingContext(const PracticeDatabaseOptions& options) {
  // Out-of-range numbers are refused before anything is cleared, so the previous context stays in
  // place.
  if (options.workstation < 1 || options.workstation > 999 || options.instance < 0 || options.instance > 9)
    return support::MakeError(support::Errc::InvalidArgument, "workstation must be 1..999 and instance 0..9");
  ClearContext();
  char buf[8];
  // The workstation is right-aligned in three columns and the instance takes one: workstation 7,
  // instance 3 give "  7" and "3".
  std::snprintf(buf, sizeof buf, "%3d", options.workstation);
  dbLfdWorkstation = buf;
  std::snprintf(buf, sizeof buf, "%1d", options.instance);
  dbLfdInstanz = buf;
  // The workstation and instance numbers are already set even when this check fails.
  if (!dbDatabaseRO.IsOpen()) return support::MakeError(support::Errc::InvalidArgument, "practice database not open");

  CZMoxSystem sys(dbDatabaseRO);
  sys.m_SystemId = CZMoxSystem::kSystemId;
  int st = sys.GetByK1(kKtExact);
  // A database without a system record is not an error; the context then holds only the
  // workstation and instance numbers.
  if (st == kKtNotFound) return {};
  if (st != kKtOk) return support::MakeError(support::Errc::Io, "system record: " + sys.LastError());
  dbKundenNr = sys.m_KundenNr;
  dbPraxisId = sys.m_PraxisId;
  dbMdId = sys.m_MdId;
  // Only the exact text "1" turns a flag on; blank or any other text leaves it off.
  dbQuilonGlobal = sys.m_QuilonGlobal == "1";
  dbDemoversion = sys.m_Demoversion == "1";
  dbSchulversion = sys.m_Schulversion == "1";

  // The practice is looked up by the practice id from the system record; a missing practice record
  // leaves the three external ids empty.
  CZPraxis praxis(dbDatabaseRO);
  praxis.m_PraxisId = dbPraxisId;
  st = praxis.GetByK1(kKtExact);
  if (st == kKtOk) {
    dbExternPraxisId = praxis.m_ExternPraxisId;
    dbGematikMandantId = praxis.m_GematikMandantId;
    dbRAVIKV3LocationId = praxis.m_RAVIKV3LocationId;
  } else if (st != kKtNotFound) {
    return support::MakeError(support::Errc::Io, "practice record: " + praxis.LastError());
  }
  return {};
}

support::Status OpenPracticeDatabase(const PracticeDatabaseOptions& options) {
  if (auto st = dbDatabase.Open(); !st) return st;
  // When the reader fails, the writer is closed as well, so the pair is either fully open or fully
  // closed.
  if (auto st = dbDatabaseRO.Open(); !st) {
    dbDatabase.Close();
    return st;
  }
  return LoadWorkingContext(options);
}

support::Status EnsurePracticeDatabase() {
  // Does nothing once both connections are open, so it can be called before each use.
  if (dbDatabase.IsOpen() && dbDatabaseRO.IsOpen()) return {};
  if (auto st = ConfirmWorkstationOfThisRoot(); !st) return st;
  PracticeDatabaseOptions options;
  options.workstation = WorkstationNumber();
  return OpenPracticeDatabase(options);
}

void ClosePracticeDatabase() {
  // Closes the reader before the writer, and then clears the context.
  dbDatabaseRO.Close();
  dbDatabase.Close();
  ClearContext();
}

support::Result<std::int16_t> ExternArchivId() {
  std::string_view text = dbExternPraxisId;  // the suite pads numbers in text fields with blanks
  // Trims blanks on both sides; an all-blank id becomes empty, because both find results are npos
  // and are clamped to the text size.
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  text.remove_suffix(text.size() - std::min(text.find_last_not_of(' ') + 1, text.size()));
  // For example, "  42 " parses as 42, while "40000", which is above 32767, or text that is not a
  // number yields the error, which is also written to the trace at level 1.
  if (auto id = support::ParseInteger(text, INT16_MIN, INT16_MAX)) return static_cast<std::int16_t>(*id);
  const std::string message = "the practice's external archive id \"" + support::AnsiToUtf8(dbExternPraxisId) +
                              "\" is no number from -32768 to 32767 (practice " + support::AnsiToUtf8(dbPraxisId) +
                              ")";
  MOX_TRACE(1, "records", "%s", message.c_str());
  return support::MakeError(support::Errc::InvalidArgument, message);
}

}  // namespace host
