// moxfremd platform sync|update-patient|pending|physician|booking-config|
// admin-settings|finished: what the practice copies to the platform for the
// online booking service.
#include <iostream>
#include <map>
#include <set>

#include "Command.h"
#include "PlatformCommand.h"
#include "moxfremd/MoxQuilon.h"
#include "PlatformPatients.h"
#include "host/KtDate.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPat.h"
#include "host/records/ZPools.h"
#include "support/CodePage.h"

namespace cli {
namespace {

// The parameter-pool group whose rows PendingCount counts and Pending lists.
constexpr int kPendingType = 309;
// The parameter type under which Sync reads the last synchronisation date.
constexpr int kLastSyncType = 11;

// Filled by Parse. A repeated value option keeps its last value, and a repeated flag is stored
// once.
struct SyncWords {
  std::string value;             // the one plain word (patient or practitioner key)
  std::map<std::string, std::string> values;  // --patient, --since, --status
  std::set<std::string> flags;   // --new, --full, ...
};

// `withValue` options take the next word; `flagNames` stand alone; at most
// `plain` words without "--".
bool Parse(const std::vector<std::string>& args, const std::set<std::string>& withValue,
           const std::set<std::string>& flagNames, std::size_t plain, SyncWords& o, std::string& error) {
  // Counts accepted plain words. Once it reaches plain, a further plain word falls through to the
  // "unexpected" branch.
  std::size_t plainSeen = 0;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (withValue.count(a)) {
      if (i + 1 >= args.size()) return error = a + " needs a value", false;
      o.values[a] = support::Utf8ToAnsi(args[++i]);
    } else if (flagNames.count(a)) {
      o.flags.insert(a);
    } else if (a.rfind("--", 0) != 0 && plainSeen < plain) {
      o.value = support::Utf8ToAnsi(a), ++plainSeen;
    } else {
      return error = "unexpected '" + a + "'", false;
    }
  }
  // A verb with plain = 1 must get its key. Verbs with plain = 0 accept no plain word at all.
  if (plain > 0 && plainSeen == 0) return error = "needs a key", false;
  return true;
}

// Uses the read-only database, so checking a key changes no record.
bool PatientExists(const std::string& key) {
  CZPat pat(dbDatabaseRO);
  return pat.GetByPatNr(key) == kKtOk;
}

int NoPatient(const std::string& verb, const std::string& key) {
  return Failure("platform " + verb + ": no patient '" + support::AnsiToUtf8(key) + "'");
}

// Walks the pool from the first row of group kPendingType, counting rows until the first status
// that is not kKtOk.
long PendingCount() {
  CZParPool pool(dbDatabaseRO);
  pool.ClearAll();
  pool.m_Gruppe = CZParPool::FormatGruppe(kPendingType);
  long n = 0;
  for (int rc = pool.GetByK1(kKtLeading); rc == kKtOk; rc = pool.Next()) ++n;
  return n;
}

int Sync(CMoxQuilon& q, const SyncWords& o) {
  // A missing option becomes an empty string. A key that is given must name an existing patient
  // before anything is sent.
  std::string key = o.values.count("--patient") ? o.values.at("--patient") : std::string();
  std::string since = o.values.count("--since") ? o.values.at("--since") : std::string();
  if (!key.empty() && !PatientExists(key)) return NoPatient("sync", key);
  SQuilonError error = q.SynchronizeRemotePatients("Patientendaten", key, o.flags.count("--new") > 0,
                                                   o.flags.count("--full") > 0, since);
  // Error code 26 gets its own message instead of the generic platform report.
  if (error.m_Code == 26) return Failure("platform sync: no patient takes part in the booking service");
  if (!error.IsOK()) return platform::Report(error);
  std::string last;
  // Read only after a successful synchronisation. The parameter name is built from the connected
  // session's practice key.
  CZParPool(dbDatabaseRO).RestoreParam(kLastSyncType, "lstsncdt" + q.m_PraxisKey, last);
  std::cout << "synchronized=true\nlastsyncdate=" << LineField(last) << "\n";
  return kExitOk;
}

int UpdatePatient(CMoxQuilon& q, const SyncWords& o) {
  static const std::map<std::string, QuilonSyncStatus> statuses = {
      {"new", eQlSyncNew}, {"change", eQlSyncChange}, {"delete", eQlSyncDelete}};
  // Without --status the update is sent as a change. An unknown status word is refused before the
  // patient lookup.
  QuilonSyncStatus status = eQlSyncChange;
  if (auto it = o.values.find("--status"); it != o.values.end()) {
    auto s = statuses.find(it->second);
    if (s == statuses.end())
      return Failure("platform update-patient: unknown --status '" + support::AnsiToUtf8(it->second) +
                     "' (new, change or delete)");
    status = s->second;
  }
  if (!PatientExists(o.value)) return NoPatient("update-patient", o.value);
  SQuilonError error = q.UpdateRemotePatient(o.value, status);
  // The pending count is printed even when the update failed; Report then turns error into the
  // exit code.
  std::cout << "pending=" << PendingCount() << "\n";
  return platform::Report(error);
}

int Pending() {
  static const char* names[] = {"new", "change", "delete"};
  CZParPool pool(dbDatabaseRO);
  pool.ClearAll();
  pool.m_Gruppe = CZParPool::FormatGruppe(kPendingType);
  for (int rc = pool.GetByK1(kKtLeading); rc == kKtOk; rc = pool.Next()) {
    std::string word = pool.m_Wert;
    // A one-character value 0, 1 or 2 is shown as new, change or delete, so "1" prints change. Any
    // other value is printed unchanged.
    if (pool.m_Wert.size() == 1 && pool.m_Wert[0] >= '0' && pool.m_Wert[0] <= '2') word = names[pool.m_Wert[0] - '0'];
    std::cout << LineField(pool.m_Kuerzel) << "\t" << LineField(word) << "\n";
  }
  return kExitOk;
}

}  // namespace

// Each verb lists its value options, its flags and how many plain words it needs. A verb not in
// the table returns false, leaving rc untouched for the caller.
bool RunPlatformSync(const std::vector<std::string>& args, int& rc) {
  struct Verb {
    std::set<std::string> withValue, flags;
    std::size_t plain;
  };
  static const std::map<std::string, Verb> verbs = {
      {"sync", {{"--patient", "--since"}, {"--new", "--full"}, 0}},
      {"update-patient", {{"--status"}, {}, 1}},
      {"pending", {{}, {}, 0}},
      {"physician", {{}, {}, 1}},
      {"booking-config", {{}, {"--synchronous"}, 0}},
      {"admin-settings", {{}, {}, 0}},
      {"finished", {{}, {"--joined", "--booking", "--patients"}, 0}},
  };
  const std::string verb = args.empty() ? "" : args[0];
  auto it = verbs.find(verb);
  if (it == verbs.end()) return false;
  SyncWords o;
  std::string error;
  if (!Parse(args, it->second.withValue, it->second.flags, it->second.plain, o, error))
    return rc = UsageError("platform " + verb + ": " + error), true;
  // A date the export cannot compare is refused before anything is read or sent.
  if (auto since = o.values.find("--since"); since != o.values.end())
    if (since->second.size() != 8 || CKtDate(since->second).GetDbDate() != since->second)
      return rc = Failure("platform sync: --since expects a date YYYYMMDD, got '" +
                          support::AnsiToUtf8(since->second) + "'"),
             true;
  CMoxQuilon q;
  // A failed connection ends with kExitFailed before any verb runs.
  if (!platform::Connector(q, verb.c_str())) return rc = kExitFailed, true;
  if (verb == "sync") return rc = Sync(q, o), true;
  if (verb == "update-patient") return rc = UpdatePatient(q, o), true;
  if (verb == "pending") return rc = Pending(), true;
  // physician always sends a change for the given practitioner key.
  if (verb == "physician") return rc = platform::Report(q.UpdatePhysician(o.value, eQlSyncChange)), true;
  if (verb == "booking-config")
    return rc = platform::Report(q.SynchronizeEsBookingConfiguration(o.flags.count("--synchronous") > 0)), true;
  if (verb == "admin-settings") return rc = platform::Report(q.UpdateAdminSettings()), true;
  // finished is the only table verb left, so it is the fallthrough. success is printed only when
  // the call itself succeeded.
  bool success = false;
  SQuilonError result =
      q.FinishedProcess(o.flags.count("--joined") > 0, o.flags.count("--booking") > 0, o.flags.count("--patients") > 0, success);
  if (result.IsOK()) std::cout << "success=" << (success ? "true" : "false") << "\n";
  return rc = platform::Report(result), true;
}

}  // namespace cli
