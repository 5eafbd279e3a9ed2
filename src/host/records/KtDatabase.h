// The data library's database handles and working context.
//
// dbDatabase is the read-write handle, dbDatabaseRO opens the same file
// read-only (its record sets can read, never store). Both stand closed until
// host::OpenPracticeDatabase() opens them for the current workstation root.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "host/Workstation.h"
#include "store/Sql.h"
#include "support/Result.h"

class CKtDatabase {
 public:
  explicit CKtDatabase(bool readOnly) : m_readOnly(readOnly) {}
  CKtDatabase(const CKtDatabase&) = delete;
  CKtDatabase& operator=(const CKtDatabase&) = delete;

  bool IsOpen() const { return m_connection != nullptr; }
  bool IsReadOnly() const { return m_readOnly; }
  // Null while closed.
  store::Connection* Connection() const { return m_connection.get(); }

  // Opens the practice database of the current root (the read-write handle
  // creates and migrates it) with the workstation's limits
  // (host::PracticeDatabaseLimits). Closes a connection opened before.
  support::Status Open();
  // Uses a connection made elsewhere (another file, another backend).
  void Attach(std::unique_ptr<store::Connection> connection) { m_connection = std::move(connection); }
  void Close() { m_connection.reset(); }

 private:
  bool m_readOnly;
  std::unique_ptr<store::Connection> m_connection;
};

extern CKtDatabase dbDatabase;
extern CKtDatabase dbDatabaseRO;

// Working context (texts unless noted). Loaded by OpenPracticeDatabase from
// the system record (CZMoxSystem, key "1": customer number, current practice
// and mandant, flags) and the current practice's record (CZPraxis: external
// id, gematik mandant id, booking location); the current patient starts empty.
extern std::string dbPraxisId;           // current practice
extern std::string dbMdId;               // current mandant (billing entity)
extern std::string dbPId;                // current patient's internal id
extern std::string gcsAktPat;            // current patient number
extern std::string dbLfdInstanz;         // instance number, one digit ("%1d")
extern std::string dbLfdWorkstation;     // workstation number, "%3d" ("  1")
extern std::string dbKundenNr;           // customer number of the installation
extern std::string dbExternPraxisId;
extern std::string dbGematikMandantId;
extern std::string dbRAVIKV3LocationId;  // booking location
extern bool dbQuilonGlobal;              // platform data kept once, system-wide
extern bool dbDemoversion;
extern bool dbSchulversion;              // training installation

namespace host {

// The limits of the practice database's connections (store::SessionLimits),
// from the workstation settings; a missing or bad value gives the default:
//   DbWriterWaitMs        a change waits for another's write lock (0 to 600000, default 10000; 0: not at all)
//   DbConnectTimeoutS     PostgreSQL: making the connection (2 to 600, default 10)
//   DbStatementTimeoutMs  PostgreSQL: one statement (1000 to 86400000, default 600000)
//   DbKeepaliveS          PostgreSQL over TCP: probes of a quiet connection (1 to 3600, default 15)
// The CLI, init and every handle of the host use them.
store::SessionLimits PracticeDatabaseLimits();
inline constexpr MoxMachineNumber kDbWriterWaitMs{"DbWriterWaitMs", store::kDefaultWriterWait.count(), 0, 600000};
inline constexpr MoxMachineNumber kDbConnectTimeoutS{"DbConnectTimeoutS", store::SessionLimits{}.connectTimeout.count(), 2, 600};
inline constexpr MoxMachineNumber kDbStatementTimeoutMs{"DbStatementTimeoutMs", store::SessionLimits{}.statementLimit.count(),
                                                        1000, 86400000};
inline constexpr MoxMachineNumber kDbKeepaliveS{"DbKeepaliveS", store::SessionLimits{}.keepalive.count(), 1, 3600};

struct PracticeDatabaseOptions {
  int workstation = 1;  // 1..999
  int instance = 1;     // 0..9
};

// Opens dbDatabase and dbDatabaseRO on the root's practice database (creating and
// migrating it) and loads the working context. A database without system
// record gives an empty context, not an error.
support::Status OpenPracticeDatabase(const PracticeDatabaseOptions& options = {});
// Opens the practice database unless the host has it open already (hosts
// such as the CLI open it only when a call needs the records), as the
// root's workstation number (host/records/Workstations.h).
support::Status EnsurePracticeDatabase();
// Re-reads the context values from the records (after the system or
// practice record changed).
support::Status LoadWorkingContext(const PracticeDatabaseOptions& options = {});
// Closes both handles and clears the context.
void ClosePracticeDatabase();

// dbExternPraxisId as the archive program takes it: a signed 16-bit number,
// the decimal text alone (blanks around it allowed). InvalidArgument naming
// the text otherwise, empty
// included (and traced, for callers that can only fail): taking 0 or a
// cut-off number instead would file into or search another archive.
support::Result<std::int16_t> ExternArchivId();

}  // namespace host
